#pragma once

#include "PLFilter.h"

// Exchanges left and right.
class PLFilterMirror : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
};
