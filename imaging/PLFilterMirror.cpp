/*
 * Reverses the pixel order of each row, either from source to target or through a one-row buffer
 * in place.
 */
#include "PLFilterMirror.h"

#include <cstring>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLBmp.h"
#include "PLRowOps.h"

void PLFilterMirror::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    // Must come before Allocate, which would otherwise run on the bitmap still to be read.
    if (PLIsSameBitmap(source, target)) return FilterInPlace(target);
    const int width = source.Width();
    const int bpp = source.BitsPerPixel();
    target.Allocate(width, source.Height(), source.Format(), nullptr, 0, source.Resolution());
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    for (int y = 0; y < source.Height(); ++y) PLMirrorRow(src[y], dst[y], width, bpp);
    if (bpp <= 8) target.AssignPalette(source.Palette());
}

void PLFilterMirror::FilterInPlace(PLBmp& bitmap) const {
    const int width = bitmap.Width();
    const int bpp = bitmap.BitsPerPixel();
    const size_t rowBytes = PLUnpaddedRowBytes(width, bpp);
    // Nothing to mirror, and no buffer is needed.
    if (rowBytes == 0) return;
    // One row at a time through a buffer that stays in the cache.
    std::vector<uint8_t> buffer(rowBytes);
    uint8_t* const* rows = bitmap.Rows();
    for (int y = 0; y < bitmap.Height(); ++y) {
        PLMirrorRow(rows[y], buffer.data(), width, bpp);
        // Copies the pixel bytes only, so row padding is left as it was.
        std::memcpy(rows[y], buffer.data(), rowBytes);
    }
}
