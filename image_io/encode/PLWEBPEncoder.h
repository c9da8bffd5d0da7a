#pragma once

#include "PLPicEncoder.h"

// WebP through libwebp: lossy (VP8, the converter's quality mapped onto libwebp's scale by
// WebPQuality) or lossless (VP8L, reads back bit for bit, colours under transparent pixels
// included). Alpha is written only for a bitmap with alpha; in lossy files it is stored
// losslessly. WebP holds colour only: an all-grey picture is written in colour and a grey
// colour profile is left out with a warning. Metadata: the colour profile (ICCP), Exif (EXIF)
// and XMP ("XMP ") chunks through libwebpmux; WebP has no place for IPTC, which is left out
// with a warning.
class PLWEBPEncoder : public PLPicEncoder {
public:
    // Throws std::invalid_argument for a quality outside 1 to 100.
    explicit PLWEBPEncoder(int quality = 90, bool lossless = false, bool withAlpha = true);

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

    // libwebp's lossy quality for the converter's --quality (1 to 100, as for JPEG): the one
    // whose pictures look as close to the source as JPEG's at that quality (90 gives 84).
    static float WebPQuality(int quality);

private:
    int m_Quality;
    bool m_Lossless;
    bool m_WithAlpha;
};
