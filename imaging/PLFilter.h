#pragma once

#include "PLObject.h"

class PLBmp;
class PLBmpBase;

// An image operation with its parameters, applicable to any number of bitmaps. A concrete
// filter overrides exactly one of FilterInto (plain filters) and ProcessInPlace (in-place
// filters); the defaults turn either into the other.
class PLFilter : public PLObject {
public:
    PLFilter() = default;
    PLFilter(const PLFilter&) = delete;
    PLFilter& operator=(const PLFilter&) = delete;
    ~PLFilter() override = default;

    // Replaces the bitmap by the filter's result; the bitmap keeps its storage variant. When
    // the result cannot be allocated, the bitmap keeps its previous content.
    virtual void FilterInPlace(PLBmp& bitmap) const;
    // Writes the result into target; source is unchanged. Plain filters need target != source.
    virtual void FilterInto(const PLBmpBase& source, PLBmp& target) const;
};
