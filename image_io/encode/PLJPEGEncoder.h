#pragma once

#include "PLPicEncoder.h"

// Baseline JPEG through libjpeg-turbo: YCbCr 4:2:0 (one grey component for grey images),
// optimised Huffman tables, the given quality (1 to 100). Alpha is not stored. Rows go to the
// library as they lie, without a copy. Metadata: the colour profile in APP2 markers (as many as
// it needs), Exif and XMP in APP1, IPTC in a Photoshop APP13; Exif, XMP or IPTC too large for
// one marker is left out with a warning.
class PLJPEGEncoder : public PLPicEncoder {
public:
    // Throws std::invalid_argument for a quality outside 1 to 100.
    explicit PLJPEGEncoder(int quality = 90);

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    int m_Quality;
};
