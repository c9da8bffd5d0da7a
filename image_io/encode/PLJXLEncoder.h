#pragma once

#include "PLPicEncoder.h"

// JPEG XL through libjxl: lossy (VarDCT, the converter's quality mapped onto libjxl's distance
// by JxlDistance) or lossless (modular, reads back bit for bit, colours under transparent
// pixels included). Alpha is written only for a bitmap with alpha, at the picture's own
// distance (libjxl has no separate one), so lossy files keep it close, not exact; the colours
// under transparent pixels are kept either way. An all-grey picture is written grey. Metadata: the
// colour profile in the codestream, Exif ("Exif") and XMP ("xml ") boxes in the container; JPEG XL
// has no place for IPTC, which is left out with a warning.
class PLJXLEncoder : public PLPicEncoder {
public:
    // Throws std::invalid_argument for a quality outside 1 to 100.
    explicit PLJXLEncoder(int quality = 90, bool lossless = false, bool withAlpha = true);

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

    // libjxl's distance for the converter's --quality (1 to 100, as for JPEG): the distance
    // whose files are as close to the source (mean SSIM) as JPEG's at that quality, measured
    // from 30 to 95 (90 gives 1.17), straight lines between; 1 gives libjxl's largest, 25, and
    // 100 gives 0.1 (lossy still: exact is --lossless).
    static float JxlDistance(int quality);

private:
    int m_Quality;
    bool m_Lossless;
    bool m_WithAlpha;
};
