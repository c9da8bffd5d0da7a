// libFuzzer target: the GIF reader (giflib behind our input function).
#include "FuzzDecode.h"
#include "PLGIFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLGIFDecoder>(data, size);
    return 0;
}
