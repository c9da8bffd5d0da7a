#pragma once

#include "PLFilter.h"

// Exchanges top and bottom.
class PLFilterFlip : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // Swaps the rows where they are: same result as the default, without a second image.
    void FilterInPlace(PLBmp& bitmap) const override;
};
