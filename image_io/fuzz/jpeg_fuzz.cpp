// libFuzzer target: the JPEG reader (libjpeg-turbo behind our source manager and error routing).
#include "FuzzDecode.h"
#include "PLJPEGDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLJPEGDecoder>(data, size);
    return 0;
}
