#pragma once

#include "FilterChain.h"
#include "MessageReporter.h"

class PLBmp;

// Applies the filters of the chain to the bitmap in place, in chain order. When a filter fails
// (PLTextException, or std::bad_alloc for lack of memory), "Error during filtering!" is reported
// once and the remaining filters are skipped; the bitmap keeps what the filters before it made.
// When all ran, a result in neither "A8R8G8B8" nor "A8B8G8R8" is converted to "A8R8G8B8"; a
// conversion that runs out of memory is reported the same way. In every case, an escaping
// exception included, every filter is destroyed in chain order and the chain is left empty.
// Returns true when every filter ran.
bool ApplyFilterChain(FilterChain& chain, PLBmp& bitmap, MessageReporter& reporter);
