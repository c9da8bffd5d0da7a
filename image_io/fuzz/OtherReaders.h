#pragma once

#include <cstddef>
#include <cstdint>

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

namespace fuzz {

// The smaller raster readers, each on the same bytes.
inline void ReadWithOtherReaders(const uint8_t* data, size_t size) {
    ReadDirectly<PLTGADecoder>(data, size);
    ReadDirectly<PLPCXDecoder>(data, size);
    ReadDirectly<PLPGMDecoder>(data, size);
    ReadDirectly<PLPPMDecoder>(data, size);
    ReadDirectly<PLPSDDecoder>(data, size);
    ReadDirectly<PLSGIDecoder>(data, size);
    ReadDirectly<PLIFF85Decoder>(data, size);
    PLJPEGDecoder jpeg;  // for the JPEG pictures a PICT file may hold
    ReadDirectly<PLPictDecoder>(data, size, jpeg);
}

}  // namespace fuzz
