/*
 * Cuts a rectangle out of an image by copying its row spans into a newly allocated target of the
 * same format.
 */
#include "PLFilterCrop.h"

#include <algorithm>

#include "PLBmp.h"
#include "PLRowOps.h"

void PLFilterCrop::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    // Allocate would replace pixels still to be read. The inherited FilterInPlace calls back with
    // a separate result bitmap, so this does not recurse again.
    if (PLIsSameBitmap(source, target)) return FilterInPlace(target);
    // Clipping first keeps every difference below within 0 to the image size.
    const int xMin = std::max(m_XMin, 0);
    const int yMin = std::max(m_YMin, 0);
    const int xMax = std::min(m_XMax, source.Width());
    const int yMax = std::min(m_YMax, source.Height());
    if (xMax <= xMin || yMax <= yMin) {
        target.CopyFrom(source);
        return;
    }
    const int width = xMax - xMin;
    const int bpp = source.BitsPerPixel();
    target.Allocate(width, yMax - yMin, source.Format(), nullptr, 0, source.Resolution());
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    for (int y = yMin; y < yMax; ++y) PLCopyPixelSpan(src[y], xMin, dst[y - yMin], width, bpp);
    // Allocate was given no palette, and the copied indices need the source's colours.
    if (bpp <= 8) target.AssignPalette(source.Palette());
}
