#pragma once

#include <cstdint>
#include <cstring>

// Arithmetic shared by the colour filters. Every conversion to an integer is defined for any
// double: a cast of NaN or of a value outside the target range would be undefined behaviour.

// Conversion toward zero to a signed 32-bit integer. NaN gives 0; values beyond the range,
// infinities included, give the nearest limit.
inline int32_t PLTruncToInt32(double v) {
    if (v >= 2147483648.0) return INT32_MAX;
    if (v > -2147483649.0) return static_cast<int32_t>(v);
    return v != v ? 0 : INT32_MIN;
}

// The low 8 bits of PLTruncToInt32(v).
inline uint8_t PLTruncToByte(double v) { return static_cast<uint8_t>(PLTruncToInt32(v)); }

// A channel value limited to 0..255: 255 from 255 up, 0 at or below 0 and for NaN, otherwise
// truncated toward zero.
inline uint8_t PLClampToByte(double v) {
    if (v >= 255) return 255;
    if (v > 0) return static_cast<uint8_t>(static_cast<int32_t>(v));
    return 0;
}

// The grey value of a pixel: the weighted sum in this order, truncated. The sum of the three
// weights lies just below 1, so ten grey levels come out one lower.
inline constexpr double kGreyWeightRed = 0.212671;
inline constexpr double kGreyWeightGreen = 0.71516;
inline constexpr double kGreyWeightBlue = 0.072169;

inline uint8_t PLGreyOf(uint8_t red, uint8_t green, uint8_t blue) {
    const double sum = (green * kGreyWeightGreen + red * kGreyWeightRed) + blue * kGreyWeightBlue;
    return static_cast<uint8_t>(static_cast<int32_t>(sum));  // 0 <= sum < 256
}

inline uint32_t PLLoad32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void PLStore32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
