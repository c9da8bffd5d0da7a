#pragma once

#include "PLPicEncoder.h"

// TIFF through libtiff: 8-bit RGB, or RGBA (unassociated alpha) when asked to keep alpha (grey
// with or without alpha for grey images); LZW with horizontal differencing, strips of about
// 64 KiB.
class PLTIFFEncoder : public PLPicEncoder {
public:
    explicit PLTIFFEncoder(bool withAlpha = false) : m_WithAlpha(withAlpha) {}

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    bool m_WithAlpha;
};
