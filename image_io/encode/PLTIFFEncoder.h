#pragma once

#include "PLPicEncoder.h"

// TIFF through libtiff: 8-bit RGB, or RGBA (unassociated alpha) when asked to keep alpha (grey
// with or without alpha for grey images); LZW with horizontal differencing, strips of about
// 64 KiB. Metadata: the colour profile, XMP and IPTC in their tags; the Exif block's fields in
// the image's directory (its Orientation among them) and in Exif and GPS directories.
class PLTIFFEncoder : public PLPicEncoder {
public:
    explicit PLTIFFEncoder(bool withAlpha = false) : m_WithAlpha(withAlpha) {}

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    bool m_WithAlpha;
};
