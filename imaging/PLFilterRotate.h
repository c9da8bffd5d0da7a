#pragma once

#include "PLFilter.h"

// Turns the image: angle 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
// counter-clockwise. Pixels of every depth are moved whole; palettes are kept.
class PLFilterRotate : public PLFilter {
public:
    enum Angle { Rotate90 = 0, Rotate180 = 1, Rotate270 = 2 };

    // Throws std::invalid_argument for angles outside 0 to 2.
    explicit PLFilterRotate(int angle);

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // A half turn keeps the size and is done where the pixels are; quarter turns go through
    // the default (a second image of the turned size).
    void FilterInPlace(PLBmp& bitmap) const override;

    int GetAngle() const { return m_Angle; }

private:
    int m_Angle;
};
