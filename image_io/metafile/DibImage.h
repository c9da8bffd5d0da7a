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

// Run-length bits can stand for far more pixels than they take; beyond a floor, a compressed
// bitmap may have at most this many pixels for each byte of its bits (a run of 255 pixels takes
// two bytes).
inline constexpr int64_t kMinCompressedDibPixels = int64_t{1} << 16;
inline constexpr int64_t kMaxPixelsPerCompressedByte = 128;

// The pixels (width x height) that DecodeDib would make of a BITMAPINFO and bitsBytes of bits,
// or 0 when it would refuse them for their header or their size. compressed (when given) says
// whether the bits are run-length coded.
int64_t DibPixels(const uint8_t* info, size_t infoBytes, size_t bitsBytes,
                  bool* compressed = nullptr);

// Bytes of a packed DIB's BITMAPINFO (header, bit-field masks and colour table), or 0 when the
// header is malformed or does not fit in size bytes.
size_t PackedDibInfoBytes(const uint8_t* dib, size_t size);

// Decodes a BITMAPINFO and its pixel bits. Returns an empty image (null surface) for anything
// malformed, unsupported or too large; never throws PLTextException.
DibImage DecodeDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes);

}  // namespace metafile
