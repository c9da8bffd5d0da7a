#pragma once

#include "PLInPlaceFilter.h"
#include "PLPixel24.h"

// Tints the image: each pixel's grey value becomes a colour of the given hue and saturation.
class PLFilterColorize : public PLInPlaceFilter {
public:
    // hue in degrees, saturation in percent.
    PLFilterColorize(double hue, double saturation) : m_Hue(hue), m_Saturation(saturation) {}

    void ProcessInPlace(PLBmp& bitmap) const override;

    double GetHue() const { return m_Hue; }
    double GetSaturation() const { return m_Saturation; }

    // Lightness L from 0 to 255, saturation S in percent.
    static PLPixel24 HlsToRgb(double hue, double lightness, double saturation);
    static uint8_t HueToChannel(double m1, double m2, double hue);

private:
    double m_Hue;
    double m_Saturation;
};
