#pragma once

#include <cstring>
#include <vector>

#include "PLAnyBmp.h"

// Small helpers for the colour filter tests: bitmaps built from and read back as pixel lists.

// One row of 32-bit pixels.
inline void MakeRow32(PLBmp& bmp, const std::vector<PLPixel32>& pixels,
                      const PLPixelFormat& format = PLPixelFormat::A8R8G8B8) {
    bmp.Allocate(static_cast<int>(pixels.size()), 1, format,
                 reinterpret_cast<const uint8_t*>(pixels.data()));
}

inline PLPixel32 Pixel32At(const PLBmpBase& bmp, int x, int y) {
    PLPixel32 p;
    std::memcpy(&p, bmp.Rows()[y] + 4 * x, 4);
    return p;
}

inline std::vector<PLPixel32> Row32(const PLBmpBase& bmp, int y = 0) {
    std::vector<PLPixel32> row(bmp.Width());
    std::memcpy(row.data(), bmp.Rows()[y], row.size() * 4);
    return row;
}

// 256 x 256 pixels covering every value of every channel with varied neighbours:
// B = x, G = y, R = (x * 7 + y * 13) mod 256, A = x xor y.
inline void MakeChannelSweep(PLBmp& bmp) {
    bmp.Allocate(256, 256, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const PLPixel32 p(static_cast<uint8_t>(x * 7 + y * 13), static_cast<uint8_t>(y),
                              static_cast<uint8_t>(x), static_cast<uint8_t>(x ^ y));
            std::memcpy(bmp.Rows()[y] + 4 * x, &p, 4);
        }
    }
}

// One row of "L8" grey values.
inline void MakeGreyRow(PLBmp& bmp, const std::vector<uint8_t>& values) {
    bmp.Allocate(static_cast<int>(values.size()), 1, PLPixelFormat::L8, values.data());
}
