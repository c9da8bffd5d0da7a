#include "PLFilter.h"

#include <typeinfo>

#include "PLAnyBmp.h"
#include "PLInPlaceFilter.h"

void PLFilter::FilterInPlace(PLBmp& bitmap) const {
    PLAnyBmp result;
    FilterInto(bitmap, result);
    // A plain bitmap can take the result's memory as it is: the copy back would only
    // reproduce it in fresh pages.
    if (typeid(bitmap) == typeid(PLAnyBmp)) {
        static_cast<PLAnyBmp&>(bitmap).Swap(result);
        return;
    }
    bitmap.CopyFrom(result);
}

void PLFilter::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (&target != &source) target.CopyFrom(source);
    FilterInPlace(target);
}

void PLInPlaceFilter::FilterInPlace(PLBmp& bitmap) const { ProcessInPlace(bitmap); }
