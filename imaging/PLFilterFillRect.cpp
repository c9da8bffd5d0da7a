/*
 * Paints a clipped rectangle straight into the bitmap's rows, with one loop for 32-bit pixels and
 * one for 24-bit pixels.
 */
#include "PLFilterFillRect.h"

#include <algorithm>

#include "PLBmp.h"
#include "PLColourFilterSupport.h"
#include "PLColourMath.h"

template <>
void PLFilterFillRect<PLPixel32>::ProcessInPlace(PLBmp& bitmap) const {
    // The rectangle is clipped to the bitmap; what lies outside is not there to fill.
    const int xMin = std::max(m_XMin, 0);
    const int yMin = std::max(m_YMin, 0);
    const int xMax = std::min(m_XMax, bitmap.Width());
    const int yMax = std::min(m_YMax, bitmap.Height());
    if (xMin >= xMax || yMin >= yMax) return;

    // This comes after the empty-rectangle return, so a fill that touches nothing leaves the depth
    // alone. Rows must be fetched afterwards, because the conversion changes the pixel layout.
    if (PLColourPixelStep(bitmap.BitsPerPixel()) == 0) PLConvertTo32InPlace(bitmap);
    uint8_t* const* rows = bitmap.Rows();
    const PLPixel32 fill(m_Color.r, m_Color.g, m_Color.b, 255);
    if (bitmap.BitsPerPixel() == 32) {
        uint32_t value;
        // Packing the four bytes once lets the loop write each pixel with a single store.
        std::memcpy(&value, &fill, 4);
        for (int y = yMin; y < yMax; ++y) {
            uint8_t* p = rows[y] + size_t{4} * xMin;
            for (int x = xMin; x < xMax; ++x, p += 4) PLStore32(p, value);
        }
    } else {
        for (int y = yMin; y < yMax; ++y) {
            uint8_t* p = rows[y] + size_t{3} * xMin;
            for (int x = xMin; x < xMax; ++x, p += 3) {
                p[0] = fill.b;
                p[1] = fill.g;
                p[2] = fill.r;
            }
        }
    }
}

// Supplies the instantiation that the header's extern template declaration promises to its users.
template class PLFilterFillRect<PLPixel32>;
