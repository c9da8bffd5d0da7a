/*
 * Turns rows of several pixel depths into 32-bit pixels. PLSelectRowConverterTo32 picks one row
 * function by the depth and by whether there is a palette, and the caller then runs that function
 * on its rows. The row functions keep no state, so the palette has to be passed again with each
 * row.
 */
#include "PLPixelConversion.h"

#include <bit>
#include <cstring>

namespace {

void From32(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32*) {
    std::memcpy(dst, src, static_cast<size_t>(width) * 4);
}

// memcpy permits the unaligned addresses that 3-byte pixels lead to.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Four pixels at a time from three 32-bit words: the bytes B, G, R keep their places.
void From24(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32*) {
    auto* out = reinterpret_cast<uint8_t*>(dst);
    constexpr uint32_t kOpaque = 0xFF000000u;
    int x = 0;
    // The shifts below need the first byte in memory to be the lowest of the word; elsewhere the
    // byte loop does the whole row.
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= width; x += 4, src += 12, out += 16) {
            const uint32_t a = Load32(src);
            const uint32_t b = Load32(src + 4);
            const uint32_t c = Load32(src + 8);
            Store32(out, a | kOpaque);
            // Word a ends with the blue of pixel 1, b holds its green and red and then blue and
            // green of pixel 2, and c starts with the red of pixel 2. The OR with kOpaque
            // overwrites the stray fourth byte.
            Store32(out + 4, (a >> 24) | (b << 8) | kOpaque);
            Store32(out + 8, (b >> 16) | (c << 16) | kOpaque);
            Store32(out + 12, (c >> 8) | kOpaque);
        }
    }
    for (; x < width; ++x, src += 3, out += 4) {
        out[0] = src[0];
        out[1] = src[1];
        out[2] = src[2];
        out[3] = 255;
    }
}

void From16(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32*) {
    for (int x = 0; x < width; ++x, src += 2) {
        // The low bits stay zero, so 0xFFFF becomes red 248, green 252, blue 248.
        const unsigned w = src[0] | (src[1] << 8);
        dst[x].b = static_cast<uint8_t>((w << 3) & 0xF8);
        dst[x].g = static_cast<uint8_t>((w >> 3) & 0xFC);
        dst[x].r = static_cast<uint8_t>((w >> 8) & 0xF8);
        dst[x].a = 255;
    }
}

void From48(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32*) {
    for (int x = 0; x < width; ++x, src += 6) {
        // Samples are stored low byte first, so the odd offsets hold the high bytes.
        dst[x].b = src[1];
        dst[x].g = src[3];
        dst[x].r = src[5];
        dst[x].a = 255;
    }
}

void From8(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32* palette) {
    for (int x = 0; x < width; ++x) dst[x] = palette[src[x]];
}

template <int Bits>
void FromIndexed(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32* palette) {
    constexpr int perByte = 8 / Bits;
    constexpr unsigned mask = (1u << Bits) - 1;
    for (int x = 0; x < width; ++x) {
        // With 2 bits per pixel, pixel 1 gets shift 8 - 2 * 2 = 4, which picks bits 5 and 4.
        const int shift = 8 - Bits * (x % perByte + 1);
        dst[x] = palette[(src[x / perByte] >> shift) & mask];
    }
}

void From1NoPalette(const uint8_t* src, PLPixel32* dst, int width, const PLPixel32*) {
    for (int x = 0; x < width; ++x) {
        const bool set = (src[x >> 3] >> (7 - (x & 7))) & 1;
        const uint8_t v = set ? 0 : 255;
        dst[x] = PLPixel32(v, v, v, 255);
    }
}

void FromOther(const uint8_t*, PLPixel32* dst, int width, const PLPixel32*) {
    for (int x = 0; x < width; ++x) dst[x] = PLPixel32(0, 0, 0, 255);
}

}  // namespace

PLRowConverter PLSelectRowConverterTo32(const PLPixelFormat& source, const PLPixel32* palette) {
    switch (source.BitsPerPixel()) {
        case 32: return From32;
        case 24: return From24;
        case 16: return From16;
        case 48: return From48;
        case 8: return palette ? From8 : FromOther;
        case 4: return palette ? FromIndexed<4> : FromOther;
        case 2: return palette ? FromIndexed<2> : FromOther;
        case 1: return palette ? FromIndexed<1> : From1NoPalette;
        default: return FromOther;
    }
}
