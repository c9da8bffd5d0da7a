// libFuzzer target: the Exif block parser (exiv2) behind the orientation reader.
#include <cstddef>
#include <cstdint>

#include "PLExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PLExifOrientation o = PLReadExifOrientation(data, size);
    if (o.value < 1 || o.value > 8) __builtin_trap();
    return 0;
}
