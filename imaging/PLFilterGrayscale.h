#pragma once

#include "PLFilter.h"

// Converts to 8-bit grey ("L8" with a grey palette); grey sources are copied unchanged.
class PLFilterGrayscale : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
};
