// libFuzzer target: the TIFF reader, directly and through detection, which also finds the TIFF
// preview inside a DOS EPS file.
#include "FuzzDecode.h"
#include "PLTIFFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLTIFFDecoder>(data, size);
    if (size >= 4 && data[0] == 0xC5 && data[1] == 0xD0) fuzz::ReadDetected(data, size, "fuzz.eps");
    return 0;
}
