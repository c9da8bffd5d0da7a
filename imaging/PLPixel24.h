#pragma once

#include <cstdint>

// One 24-bit pixel as it lies in memory: blue, green, red.
struct PLPixel24 {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;

    constexpr PLPixel24() = default;
    constexpr PLPixel24(uint8_t red, uint8_t green, uint8_t blue) : b(blue), g(green), r(red) {}

    friend constexpr bool operator==(const PLPixel24&, const PLPixel24&) = default;
};

static_assert(sizeof(PLPixel24) == 3, "PLPixel24 must be exactly the three bytes B, G, R");
