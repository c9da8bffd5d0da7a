#pragma once

#include "PLFilter.h"

// Turns the image: angle 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
// counter-clockwise.
class PLFilterRotate : public PLFilter {
public:
    enum Angle { Rotate90 = 0, Rotate180 = 1, Rotate270 = 2 };

    // Throws std::invalid_argument for angles outside 0 to 2.
    explicit PLFilterRotate(int angle);

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;

    int GetAngle() const { return m_Angle; }

private:
    int m_Angle;
};
