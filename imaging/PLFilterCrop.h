#pragma once

#include "PLFilter.h"

// Keeps columns XMin to XMax - 1 and rows YMin to YMax - 1. A rectangle reaching outside the
// image is clipped to it; one that keeps nothing after clipping leaves the image unchanged.
class PLFilterCrop : public PLFilter {
public:
    PLFilterCrop(int xMin, int yMin, int xMax, int yMax)
        : m_XMin(xMin), m_XMax(xMax), m_YMin(yMin), m_YMax(yMax) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;

    int GetXMin() const { return m_XMin; }
    int GetXMax() const { return m_XMax; }
    int GetYMin() const { return m_YMin; }
    int GetYMax() const { return m_YMax; }

private:
    int m_XMin;
    int m_XMax;
    int m_YMin;
    int m_YMax;
};
