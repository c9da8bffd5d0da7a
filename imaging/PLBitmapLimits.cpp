/*
 * Computes bitmap byte counts and refuses oversized ones before they reach an allocator.
 */
#include "PLBitmapLimits.h"

#include "PLTextException.h"

uint64_t PLUnpaddedRowBytes(int64_t width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return 0;
    // Rounded up so that a row always holds its last pixel, also at 2 and 4 bits.
    return (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
}

void PLThrowOutOfMemory() {
    throw PLTextException(PL_ERR_NO_MEMORY, "Out of memory creating bitmap.");
}

size_t PLCheckedPixelBlockBytes(int width, int height, uint64_t rowBytes) {
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        PLThrowOutOfMemory();
    }
    const uint64_t h = static_cast<uint64_t>(height);
    // A table of one pointer per row must fit as well, even when rowBytes is 0.
    if (h > kMaxBitmapBlockBytes / sizeof(void*)) PLThrowOutOfMemory();
    // Dividing the ceiling avoids a product that could overflow.
    if (rowBytes != 0 && h > kMaxBitmapBlockBytes / rowBytes) PLThrowOutOfMemory();
    return static_cast<size_t>(rowBytes * h);
}
