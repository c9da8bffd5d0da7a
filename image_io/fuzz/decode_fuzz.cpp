// libFuzzer target: arbitrary bytes through type detection and every reader. The per-format
// targets beside it go deeper into one reader each; this one finds what lies between them.
#include "FuzzDecode.h"
#include "MetafileFuzz.h"
#include "OtherReaders.h"
#include "PLBmpDecoder.h"
#include "PLGIFDecoder.h"
#include "PLJPEGDecoder.h"
#include "PLPNGDecoder.h"
#include "PLTIFFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::ReadDirectly;
    fuzz::ReadDetected(data, size, "fuzz");
    ReadDirectly<PLBmpDecoder>(data, size);
    ReadDirectly<PLJPEGDecoder>(data, size);
    ReadDirectly<PLPNGDecoder>(data, size);
    ReadDirectly<PLTIFFDecoder>(data, size);
    ReadDirectly<PLGIFDecoder>(data, size);
    fuzz::ReadWithOtherReaders(data, size);
    fuzz::ReadMetafile(data, size);
    return 0;
}
