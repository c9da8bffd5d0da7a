#pragma once

#include <cstdint>

#include "PLFilter.h"

// Brightens (intensity above 20) or darkens (below 20) the HSV value of the pixels whose value is
// at least offset, shaped by exponent.
class PLFilterIntensity : public PLFilter {
public:
    PLFilterIntensity(double intensity, uint8_t offset, double exponent)
        : m_Intensity(intensity), m_Offset(offset), m_Exponent(exponent) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;

    double GetIntensity() const { return m_Intensity; }
    double GetOffset() const { return m_Offset; }
    double GetExponent() const { return m_Exponent; }

private:
    double m_Intensity;
    double m_Offset;
    double m_Exponent;
};
