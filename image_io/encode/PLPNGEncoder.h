#pragma once

#include <cstddef>

#include "PLPicEncoder.h"

// PNG, 8 bits per sample: RGB, or RGBA when asked to keep alpha (grey, grey and alpha for
// grey images). Each row gets the PNG filter with the smallest sum of absolute differences (the
// usual adaptive choice). The filtered rows are deflated with libdeflate at level 2: on
// photographs that is about four times faster than zlib at level 3 and ten times faster than
// level 6, with files a few per cent smaller than level 6 gives. libdeflate compresses whole
// buffers only, so the rows go through it in pieces of about kPieceBytes joined into the one
// zlib stream PNG requires: beside the image the encoder holds one piece, whatever the size.
// Metadata goes before the image data: the colour profile in iCCP, Exif in eXIf, XMP in an iTXt
// chunk, IPTC in the zTXt "raw profile" that image tools write.
class PLPNGEncoder : public PLPicEncoder {
public:
    static constexpr int kDeflateLevel = 2;
    static constexpr size_t kPieceBytes = size_t{8} << 20;

    // pieceLimit: the most filtered bytes deflated at a time, at least one row (tests lower it).
    explicit PLPNGEncoder(bool withAlpha = false, size_t pieceLimit = kPieceBytes)
        : m_WithAlpha(withAlpha), m_PieceLimit(pieceLimit) {}

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    bool m_WithAlpha;
    size_t m_PieceLimit;
};
