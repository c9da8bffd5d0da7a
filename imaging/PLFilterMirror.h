#pragma once

#include "PLFilter.h"

// Exchanges left and right.
class PLFilterMirror : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // Mirrors each row where it is: same result as the default, without a second image.
    void FilterInPlace(PLBmp& bitmap) const override;
};
