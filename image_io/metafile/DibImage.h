#pragma once

#include <cstddef>
#include <cstdint>

#include "CairoHandles.h"

namespace metafile {

// A device-independent bitmap from a metafile record, decoded by the bitmap file reader into
// an opaque cairo image. Rows are top to bottom; bottomUp says where the record's source
// coordinates start counting (the bottom row for bottom-up bitmaps).
struct DibImage {
    CairoSurface surface;
    int width = 0;
    int height = 0;
    bool bottomUp = true;
};

// The largest bitmap a record may carry, in pixels (and cairo's limit on each side).
inline constexpr int64_t kMaxDibPixels = int64_t{1} << 24;
inline constexpr int kMaxDibSide = 32767;

// Bytes of a packed DIB's BITMAPINFO (header, bit-field masks and colour table), or 0 when the
// header is malformed or does not fit in size bytes.
size_t PackedDibInfoBytes(const uint8_t* dib, size_t size);

// Decodes a BITMAPINFO and its pixel bits. Returns an empty image (null surface) for anything
// malformed, unsupported or too large; never throws PLTextException.
DibImage DecodeDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes);

}  // namespace metafile
