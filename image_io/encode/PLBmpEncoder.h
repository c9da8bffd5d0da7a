#pragma once

#include "PLPicEncoder.h"

// Windows bitmap: 24 bits per pixel, rows bottom-up and padded to 4 bytes, no compression.
class PLBmpEncoder : public PLPicEncoder {
public:
    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;
};
