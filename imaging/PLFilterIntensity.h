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
    // The same result as the default, computed in the bitmap's own rows.
    void FilterInPlace(PLBmp& bitmap) const override;

    double GetIntensity() const { return m_Intensity; }
    double GetOffset() const { return m_Offset; }
    double GetExponent() const { return m_Exponent; }

    // Hue, saturation and value, each on a 0 to 255 scale.
    struct Hsv {
        double h;
        double s;
        double v;
    };
    struct Rgb {
        double r;
        double g;
        double b;
    };
    // The inputs are truncated to integers first.
    static Hsv RgbToHsv(double red, double green, double blue);
    // Components on a 0 to 255 scale, not yet clamped.
    static Rgb HsvToRgb(double hue, double saturation, double value);

private:
    double m_Intensity;
    double m_Offset;
    double m_Exponent;
};
