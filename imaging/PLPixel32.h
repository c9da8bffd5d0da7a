/*
 * Holds one 32-bit pixel whose members lie in the byte order of the bitmap row, so that raw row
 * bytes can be copied straight into an array of it.
 */
#pragma once

#include <cstdint>

// One 32-bit pixel as it lies in memory: blue, green, red, alpha.
struct PLPixel32 {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;

    constexpr PLPixel32() = default;
    // Arguments run red first although the members run blue first: PLPixel32(1, 2, 3) stores the
    // bytes 3, 2, 1, 255.
    constexpr PLPixel32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : b(blue), g(green), r(red), a(alpha) {}

    constexpr uint8_t GetR() const { return r; }
    constexpr uint8_t GetG() const { return g; }
    constexpr uint8_t GetB() const { return b; }
    constexpr uint8_t GetA() const { return a; }
    constexpr void Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    friend constexpr bool operator==(const PLPixel32&, const PLPixel32&) = default;
};

static_assert(sizeof(PLPixel32) == 4, "PLPixel32 must be exactly the four bytes B, G, R, A");
