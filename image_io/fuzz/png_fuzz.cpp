// libFuzzer target: the PNG reader (libpng with our limits and transformations).
#include "FuzzDecode.h"
#include "PLPNGDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLPNGDecoder>(data, size);
    return 0;
}
