#pragma once

#include <cstdint>
#include <type_traits>

#include "PLBmpBase.h"

// Row-level pixel moves shared by the geometric filters. Depths that are a whole number of
// bytes move pixels as byte groups; all other depths are bit-packed, pixel x occupying bits
// x * bpp to (x + 1) * bpp - 1 of the row, most significant bit of each byte first. Nothing here
// touches a byte beyond a row's unpadded length.

// Calls f(std::integral_constant<int, P>{}) for the pixel size P = bytesPerPixel (1 to 8), so
// that per-pixel copies have a size known at compile time. Callers handle 0 bits per pixel.
template <class F>
void PLDispatchPixelBytes(int bytesPerPixel, F&& f) {
    switch (bytesPerPixel) {
        case 1:
            f(std::integral_constant<int, 1>{});
            break;
        case 2:
            f(std::integral_constant<int, 2>{});
            break;
        case 3:
            f(std::integral_constant<int, 3>{});
            break;
        case 4:
            f(std::integral_constant<int, 4>{});
            break;
        case 5:
            f(std::integral_constant<int, 5>{});
            break;
        case 6:
            f(std::integral_constant<int, 6>{});
            break;
        case 7:
            f(std::integral_constant<int, 7>{});
            break;
        default:
            f(std::integral_constant<int, 8>{});
            break;
    }
}

// True when the depth is not a whole number of bytes (1, 2, 4 bits and other odd depths).
inline bool PLIsPackedDepth(int bitsPerPixel) {
    return bitsPerPixel % 8 != 0;
}

// Reads pixel x of a bit-packed row.
uint64_t PLGetPackedPixel(const uint8_t* row, int64_t x, int bitsPerPixel);
// Writes pixel x of a bit-packed row, leaving every other bit as it was.
void PLSetPackedPixel(uint8_t* row, int64_t x, int bitsPerPixel, uint64_t value);

// dst[width - 1 - x] = src[x] for a row of any depth (0 bits per pixel: nothing to move). src and
// dst must not overlap. For packed depths the bits after the last pixel of dst's final byte are set
// to 0.
void PLMirrorRow(const uint8_t* src, uint8_t* dst, int width, int bitsPerPixel);

// Copies `width` pixels starting at pixel xStart of src to the start of dst. For packed depths
// the bits after the last pixel of dst's final byte are set to 0.
void PLCopyPixelSpan(const uint8_t* src, int64_t xStart, uint8_t* dst, int width, int bitsPerPixel);

// True when target and source are the same object.
inline bool PLIsSameBitmap(const PLBmpBase& source, const PLBmpBase& target) {
    return &source == &target;
}
