#pragma once

#include "PLInPlaceFilter.h"
#include "PLPixel32.h"

// Fills the pixels XMin <= x < XMax, YMin <= y < YMax with one colour, clipped to the bitmap.
template <class PixelC>
class PLFilterFillRect : public PLInPlaceFilter {
public:
    PLFilterFillRect(int xMin, int yMin, int xMax, int yMax, const PixelC& color)
        : m_Color(color), m_XMin(xMin), m_YMin(yMin), m_XMax(xMax), m_YMax(yMax) {}

    void ProcessInPlace(PLBmp& bitmap) const override;

    const PixelC& GetColor() const { return m_Color; }
    int GetXMin() const { return m_XMin; }
    int GetYMin() const { return m_YMin; }
    int GetXMax() const { return m_XMax; }
    int GetYMax() const { return m_YMax; }

private:
    PixelC m_Color;
    int m_XMin;
    int m_YMin;
    int m_XMax;
    int m_YMax;
};

// Defined for 32-bit pixels, the only kind scripts create. Writes the colour's B, G, R with
// alpha 255; 24-bit bitmaps get B, G, R; other depths are converted to "A8R8G8B8" first.
template <>
void PLFilterFillRect<PLPixel32>::ProcessInPlace(PLBmp& bitmap) const;
extern template class PLFilterFillRect<PLPixel32>;
