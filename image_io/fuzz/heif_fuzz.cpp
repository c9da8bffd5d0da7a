// libFuzzer target: the HEIF reader (libheif's container parser and its HEVC and AV1 decoders
// behind our checks).
#include "FuzzDecode.h"
#include "PLHEIFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLHEIFDecoder>(data, size);
    return 0;
}
