#pragma once

#include "PLFilter.h"

// A filter that changes the pixels of the bitmap it is given and keeps its size.
class PLInPlaceFilter : public PLFilter {
public:
    void FilterInPlace(PLBmp& bitmap) const override;
    virtual void ProcessInPlace(PLBmp& bitmap) const = 0;
};
