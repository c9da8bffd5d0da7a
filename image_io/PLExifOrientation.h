#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PLBmp;

// How the stored pixels are to be turned to be seen upright: the Exif Orientation value, 1
// (as stored) to 8. A file whose orientation could not be read is taken as stored, and says why.
struct PLExifOrientation {
    int value = 1;
    std::string warning;  // empty unless the file's orientation data was unusable
    bool unreadable = false;  // the whole Exif block is unusable, not just its orientation
};

// The largest Exif block that is parsed; larger ones are reported and ignored. A JPEG APP1
// segment holds under 64 KiB; PNG and others have no such bound of their own.
constexpr size_t kMaxExifBlockBytes = size_t{1} << 20;

// Reads Orientation from an Exif block: a TIFF-structured block, optionally preceded by the
// "Exif\0\0" of a JPEG APP1 segment. The bytes are hostile: a block that cannot be parsed, or an
// orientation outside 1 to 8, gives value 1 with a warning. Never throws for bad bytes.
PLExifOrientation PLReadExifOrientation(const uint8_t* data, size_t size);

// The Orientation tag's own value (TIFF tag 274), checked: outside 1 to 8 gives 1 with a warning.
PLExifOrientation PLCheckedOrientation(long value);

// Turns bitmap upright in place for an orientation of 1 to 8 (others leave it as it is).
void PLApplyOrientation(PLBmp& bitmap, int orientation);
