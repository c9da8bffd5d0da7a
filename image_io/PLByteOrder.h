#pragma once

#include <cstdint>

// Reads unaligned integers from file bytes; callers check the bounds first.
inline uint16_t PLReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t PLReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t PLReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t PLReadBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Pixels per metre (or per centimetre) as dots per inch, rounded; absurd values give 0.
inline int PLDotsPerInch(double perUnit, double unitsPerInch) {
    const double dpi = perUnit * unitsPerInch;
    if (!(dpi >= 0.0) || dpi > 1.0e6) return 0;
    return static_cast<int>(dpi + 0.5);
}
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kCentimetresPerInch = 2.54;
