#pragma once

#include "PLPicEncoder.h"

// AVIF (AV1) and HEIC (HEVC) through libheif, in its HEIF container. Lossy by default, the
// converter's quality mapped onto libheif's scale by CodecQuality; lossless on request (full
// chroma and the identity colour matrix, so the file reads back bit for bit). Alpha is written
// only for a bitmap with alpha. The picture is written in colour: a grey colour profile is left
// out with a warning. Metadata: the colour profile as a "prof" colour box, Exif and XMP as
// items of the image; HEIF has no place for IPTC, which is left out with a warning.
class PLHEIFEncoder : public PLPicEncoder {
public:
    enum class Codec { Av1, Hevc };

    // Throws std::invalid_argument for a quality outside 1 to 100.
    explicit PLHEIFEncoder(Codec codec, int quality = 90, bool lossless = false,
                           bool withAlpha = true);

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

    // libheif's quality (0 to 100) for the converter's --quality (1 to 100, as for JPEG).
    static int CodecQuality(Codec codec, int quality);

private:
    Codec m_Codec;
    int m_Quality;
    bool m_Lossless;
    bool m_WithAlpha;
};
