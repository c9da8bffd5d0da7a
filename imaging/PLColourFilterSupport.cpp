#include "PLColourFilterSupport.h"

#include "PLAnyBmp.h"
#include "PLColourMath.h"

int PLColourPixelStep(int bitsPerPixel) {
    if (bitsPerPixel == 24) return 3;
    if (bitsPerPixel == 32) return 4;
    return 0;
}

bool PLIsGreyFormat(const PLPixelFormat& format) {
    const int bpp = format.BitsPerPixel();
    if (bpp <= 0) return false;
    const uint64_t all = bpp >= 64 ? ~uint64_t{0} : (uint64_t{1} << bpp) - 1;
    return format.ChannelMask(PLPixelFormat::L) == all;
}

void PLConvertTo32InPlace(PLBmp& bitmap) {
    // CopyFrom cannot convert a bitmap into itself: convert from a copy.
    PLAnyBmp original;
    original.CopyFrom(bitmap);
    bitmap.CopyFrom(original, PLPixelFormat::A8R8G8B8);
}

namespace {

void MapRow4(const uint8_t* src, uint8_t* dst, int width, const uint8_t* table) {
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const uint32_t p = PLLoad32(src);
        PLStore32(dst, table[p & 0xFF] | uint32_t{table[(p >> 8) & 0xFF]} << 8 |
                           uint32_t{table[(p >> 16) & 0xFF]} << 16 | (p & 0xFF000000u));
    }
}

void MapRow3(const uint8_t* src, uint8_t* dst, int width, const uint8_t* table) {
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        const uint8_t b = src[0];
        const uint8_t g = src[1];
        const uint8_t r = src[2];
        dst[0] = table[b];
        dst[1] = table[g];
        dst[2] = table[r];
    }
}

}  // namespace

void PLApplyChannelTable(const PLBmpBase& source, PLBmp& target, int pixelStep,
                         const uint8_t table[256]) {
    const auto mapRow = pixelStep == 4 ? MapRow4 : MapRow3;
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    for (int y = 0; y < source.Height(); ++y) mapRow(src[y], dst[y], source.Width(), table);
}
