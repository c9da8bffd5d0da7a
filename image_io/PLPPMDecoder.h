#pragma once

#include "PLPnmDecoder.h"

// Portable pixel map, plain ("P3") and raw ("P6"); delivers "R8G8B8".
class PLPPMDecoder : public PLPnmDecoder {
public:
    PLPPMDecoder() : PLPnmDecoder(3, '3', '6', "PPM") {}
};
