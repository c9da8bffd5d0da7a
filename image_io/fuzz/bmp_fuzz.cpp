// libFuzzer target: the BMP reader (Windows and OS/2 headers, bit fields, RLE).
#include "FuzzDecode.h"
#include "PLBmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadDirectly<PLBmpDecoder>(data, size);
    return 0;
}
