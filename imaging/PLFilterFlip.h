#pragma once

#include "PLFilter.h"

// Exchanges top and bottom.
class PLFilterFlip : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
};
