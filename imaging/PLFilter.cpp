#include "PLFilter.h"

#include "PLAnyBmp.h"
#include "PLInPlaceFilter.h"

void PLFilter::FilterInPlace(PLBmp& bitmap) const {
    PLAnyBmp result;
    FilterInto(bitmap, result);
    bitmap.CopyFrom(result);
}

void PLFilter::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (&target != &source) target.CopyFrom(source);
    FilterInPlace(target);
}

void PLInPlaceFilter::FilterInPlace(PLBmp& bitmap) const { ProcessInPlace(bitmap); }
