/*
 * Decides which depths the colour filters can process directly, converts other bitmaps to 32 bits,
 * and runs channel tables over whole images row by row.
 */
#include "PLColourFilterSupport.h"

#include "PLAnyBmp.h"
#include "PLColourKernels.h"

int PLColourPixelStep(int bitsPerPixel) {
    if (bitsPerPixel == 24) return 3;
    if (bitsPerPixel == 32) return 4;
    return 0;
}

bool PLIsGreyFormat(const PLPixelFormat& format) {
    const int bpp = format.BitsPerPixel();
    if (bpp <= 0) return false;
    // Shifting a 64-bit value by 64 is undefined, hence the separate case; 8 bits give 255.
    const uint64_t all = bpp >= 64 ? ~uint64_t{0} : (uint64_t{1} << bpp) - 1;
    return format.ChannelMask(PLPixelFormat::L) == all;
}

void PLConvertTo32InPlace(PLBmp& bitmap) {
    // CopyFrom cannot convert a bitmap into itself: convert from a copy.
    PLAnyBmp original;
    original.CopyFrom(bitmap);
    bitmap.CopyFrom(original, PLPixelFormat::A8R8G8B8);
}

void PLApplyChannelTable(const PLBmpBase& source, PLBmp& target, int pixelStep,
                         const uint8_t table[256]) {
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    const size_t rowBytes = static_cast<size_t>(source.Width()) * pixelStep;
    const int height = source.Height();
    // At step 4 the fourth byte is kept; at step 3 every byte is mapped.
    for (int y = 0; y < height; ++y) PLMapBytes(src[y], dst[y], rowBytes, table, pixelStep == 4);
}
