#pragma once

#include <cstdint>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"

// The benchmark image size: a 24-megapixel photo.
inline constexpr int kBenchWidth = 6000;
inline constexpr int kBenchHeight = 4000;

// Fills every byte of bmp with a deterministic, non-uniform pattern.
inline void FillPattern(PLBmp& bmp) {
    uint32_t state = 12345;
    const int rowBytes = static_cast<int>(PLUnpaddedRowBytes(bmp.Width(), bmp.BitsPerPixel()));
    for (int y = 0; y < bmp.Height(); ++y) {
        uint8_t* row = bmp.Rows()[y];
        for (int i = 0; i < rowBytes; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(state >> 24);
        }
    }
}
