#pragma once

#include "PLFilter.h"

// Adds value * 2.55 to every colour channel, clamped to 0..255.
class PLFilterLightness : public PLFilter {
public:
    explicit PLFilterLightness(int value) : m_Lightness(value) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // The same result as the default, computed in the bitmap's own rows.
    void FilterInPlace(PLBmp& bitmap) const override;

    int GetLightness() const { return m_Lightness; }

private:
    int m_Lightness;
};
