// libFuzzer target: the smaller raster readers. Each one turns away a foreign signature in a
// few bytes, so a mutated PSD file spends its time in the PSD reader.
#include "FuzzDecode.h"
#include "PLIFF85Decoder.h"
#include "PLJPEGDecoder.h"
#include "PLPCXDecoder.h"
#include "PLPGMDecoder.h"
#include "PLPPMDecoder.h"
#include "PLPSDDecoder.h"
#include "PLPictDecoder.h"
#include "PLSGIDecoder.h"
#include "PLTGADecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::ReadDirectly;
    ReadDirectly<PLTGADecoder>(data, size);
    ReadDirectly<PLPCXDecoder>(data, size);
    ReadDirectly<PLPGMDecoder>(data, size);
    ReadDirectly<PLPPMDecoder>(data, size);
    ReadDirectly<PLPSDDecoder>(data, size);
    ReadDirectly<PLSGIDecoder>(data, size);
    ReadDirectly<PLIFF85Decoder>(data, size);
    PLJPEGDecoder jpeg;
    ReadDirectly<PLPictDecoder>(data, size, jpeg);
    return 0;
}
