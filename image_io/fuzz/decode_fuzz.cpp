// libFuzzer target: arbitrary bytes through type detection and every reader. The per-format
// targets beside it go deeper into one reader each; this one finds what lies between them.
#include "FuzzDecode.h"
#include "MetafileFuzz.h"
#include "PLBmpDecoder.h"
#include "PLGIFDecoder.h"
#include "PLIFF85Decoder.h"
#include "PLJPEGDecoder.h"
#include "PLPCXDecoder.h"
#include "PLPGMDecoder.h"
#include "PLPNGDecoder.h"
#include "PLPPMDecoder.h"
#include "PLPSDDecoder.h"
#include "PLPictDecoder.h"
#include "PLSGIDecoder.h"
#include "PLTGADecoder.h"
#include "PLTIFFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::ReadDirectly;
    fuzz::ReadDetected(data, size, "fuzz");
    ReadDirectly<PLBmpDecoder>(data, size);
    ReadDirectly<PLJPEGDecoder>(data, size);
    ReadDirectly<PLPNGDecoder>(data, size);
    ReadDirectly<PLTIFFDecoder>(data, size);
    ReadDirectly<PLGIFDecoder>(data, size);
    ReadDirectly<PLTGADecoder>(data, size);
    ReadDirectly<PLPCXDecoder>(data, size);
    ReadDirectly<PLPGMDecoder>(data, size);
    ReadDirectly<PLPPMDecoder>(data, size);
    ReadDirectly<PLPSDDecoder>(data, size);
    ReadDirectly<PLSGIDecoder>(data, size);
    ReadDirectly<PLIFF85Decoder>(data, size);
    PLJPEGDecoder jpeg;
    ReadDirectly<PLPictDecoder>(data, size, jpeg);
    fuzz::ReadMetafile(data, size);
    return 0;
}
