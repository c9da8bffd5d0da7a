#pragma once

#include "PLPnmDecoder.h"

// Portable grey map, plain ("P2") and raw ("P5"); delivers "L8".
class PLPGMDecoder : public PLPnmDecoder {
public:
    PLPGMDecoder() : PLPnmDecoder(1, '2', '5', "PGM") {}
};
