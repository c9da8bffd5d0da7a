// libFuzzer target: the WebP reader (libwebp's demux and decoder behind our checks).
#include "FuzzDecode.h"
#include "PLWEBPDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLWEBPDecoder>(data, size);
    return 0;
}
