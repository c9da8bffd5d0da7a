/*
 * Mirrors an image vertically by moving whole rows, either copied in reverse order into a target
 * or swapped in pairs within one bitmap. Pixels within a row keep their order, so the same code
 * serves every depth.
 */
#include "PLFilterFlip.h"

#include <algorithm>
#include <cstring>

#include "PLBitmapLimits.h"
#include "PLBmp.h"
#include "PLRowOps.h"

void PLFilterFlip::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (PLIsSameBitmap(source, target)) return FilterInPlace(target);
    const int height = source.Height();
    target.Allocate(source.Width(), height, source.Format(), nullptr, 0, source.Resolution());
    // The pixels of a row, not the target's padded row length: the source may be unpadded.
    const size_t rowBytes = PLUnpaddedRowBytes(source.Width(), source.BitsPerPixel());
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    for (int y = 0; y < height; ++y) std::memcpy(dst[height - 1 - y], src[y], rowBytes);
    if (source.BitsPerPixel() <= 8) target.AssignPalette(source.Palette());
}

void PLFilterFlip::FilterInPlace(PLBmp& bitmap) const {
    const int height = bitmap.Height();
    const size_t rowBytes = PLUnpaddedRowBytes(bitmap.Width(), bitmap.BitsPerPixel());
    uint8_t* const* rows = bitmap.Rows();
    // Stopping at half the height matters, since going on would swap the rows back. With height 5,
    // rows 0 and 4 and rows 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rows[y], rows[y] + rowBytes, rows[height - 1 - y]);
    }
}
