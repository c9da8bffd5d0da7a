// libFuzzer target: the camera RAW reader, directly and through detection, which tells a RAW
// file from a TIFF by its first directory.
#include "FuzzDecode.h"
#include "PLRawDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLRawDecoder>(data, size);
    fuzz::ReadDetected(data, size, "fuzz.dng");
    return 0;
}
