// libFuzzer target: the JPEG XL reader (libjxl's decoder and box parser behind our checks).
#include "FuzzDecode.h"
#include "PLJXLDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLJXLDecoder>(data, size);
    return 0;
}
