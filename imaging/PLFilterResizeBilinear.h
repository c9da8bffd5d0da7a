#pragma once

#include "PLFilterResize.h"

// Resizes to newX x newY with the two-pass scaler and a triangle kernel of half-width 0.64.
class PLFilterResizeBilinear : public PLFilterResize {
public:
    PLFilterResizeBilinear(int newX, int newY) : PLFilterResize(newX, newY) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
};
