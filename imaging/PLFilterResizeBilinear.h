#pragma once

#include "PLFilterResize.h"

// Resizes to newX x newY with the two-pass scaler and a triangle kernel of half-width 0.64.
// 32- and 24-bit images keep their format, as do 8-bit images with the grey palette (entry i
// is (i, i, i, 255)); every other depth is scaled as "A8R8G8B8", which is then the result's
// format. A size below 1 throws PLTextException code 2; sizes beyond the bitmap ceiling throw
// code 10.
class PLFilterResizeBilinear : public PLFilterResize {
public:
    PLFilterResizeBilinear(int newX, int newY) : PLFilterResize(newX, newY) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
};
