/*
 * Reads, writes, mirrors and copies pixels in rows of varying depth. The two row functions move
 * byte groups when the depth is a multiple of 8; otherwise they go pixel by pixel through
 * PLGetPackedPixel and PLSetPackedPixel, which work bit by bit and so also handle pixels that
 * straddle two bytes.
 */
#include "PLRowOps.h"

#include <cstring>

#include "PLBitmapLimits.h"

uint64_t PLGetPackedPixel(const uint8_t* row, int64_t x, int bitsPerPixel) {
    uint64_t value = 0;
    uint64_t bit = static_cast<uint64_t>(x) * static_cast<uint64_t>(bitsPerPixel);
    for (int i = 0; i < bitsPerPixel; ++i, ++bit) {
        // At 4 bits per pixel, pixel 1 starts at bit 4, so a first byte of 0xA7 gives 7.
        value = (value << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
    }
    return value;
}

void PLSetPackedPixel(uint8_t* row, int64_t x, int bitsPerPixel, uint64_t value) {
    uint64_t bit = static_cast<uint64_t>(x) * static_cast<uint64_t>(bitsPerPixel);
    // The highest bit goes first, matching the read order; bits of value above the depth are
    // ignored.
    for (int i = bitsPerPixel - 1; i >= 0; --i, ++bit) {
        const auto mask = static_cast<uint8_t>(0x80u >> (bit & 7));
        if ((value >> i) & 1u) {
            row[bit >> 3] |= mask;
        } else {
            row[bit >> 3] &= static_cast<uint8_t>(~mask);
        }
    }
}

namespace {

template <int Bytes>
void MirrorBytePixels(const uint8_t* src, uint8_t* dst, int width) {
    // The last pixel's place: width 4 at 3 bytes starts at dst + 9 and walks back.
    uint8_t* out = dst + static_cast<size_t>(width - 1) * Bytes;
    for (int x = 0; x < width; ++x, src += Bytes, out -= Bytes) std::memcpy(out, src, Bytes);
}

}  // namespace

void PLMirrorRow(const uint8_t* src, uint8_t* dst, int width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return;
    if (PLIsPackedDepth(bitsPerPixel)) {
        // Starting from a cleared row defines the padding bits and avoids reading new memory.
        std::memset(dst, 0, PLUnpaddedRowBytes(width, bitsPerPixel));
        for (int x = 0; x < width; ++x) {
            PLSetPackedPixel(dst, width - 1 - x, bitsPerPixel,
                             PLGetPackedPixel(src, x, bitsPerPixel));
        }
        return;
    }
    // The size travels in the type of the argument, so it can serve as a template argument.
    PLDispatchPixelBytes(bitsPerPixel / 8, [&](auto bytes) {
        MirrorBytePixels<decltype(bytes)::value>(src, dst, width);
    });
}

void PLCopyPixelSpan(const uint8_t* src, int64_t xStart, uint8_t* dst, int width,
                     int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return;
    if (!PLIsPackedDepth(bitsPerPixel)) {
        const size_t bytes = static_cast<size_t>(bitsPerPixel / 8);
        std::memcpy(dst, src + static_cast<size_t>(xStart) * bytes,
                    static_cast<size_t>(width) * bytes);
        return;
    }
    // PLSetPackedPixel changes only its own bits, so the bits after the last pixel keep this zero.
    std::memset(dst, 0, PLUnpaddedRowBytes(width, bitsPerPixel));
    for (int x = 0; x < width; ++x) {
        PLSetPackedPixel(dst, x, bitsPerPixel, PLGetPackedPixel(src, xStart + x, bitsPerPixel));
    }
}
