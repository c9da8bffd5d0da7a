#pragma once

#include "PLInPlaceFilter.h"

// Exchanges red and blue in every pixel and in the format name.
class PLFilterFlipRGB : public PLInPlaceFilter {
public:
    void ProcessInPlace(PLBmp& bitmap) const override;
};
