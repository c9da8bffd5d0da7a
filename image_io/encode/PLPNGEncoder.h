#pragma once

#include <cstddef>

#include "PLPicEncoder.h"

// PNG, 8 bits per sample: RGB, or RGBA when asked to keep alpha (grey, grey and alpha for
// grey images). Each row gets the PNG filter with the smallest sum of absolute differences (the
// usual adaptive choice). Images up to kWholeImageBytes of filtered data (about 44 megapixels
// of RGB) are deflated in one pass with libdeflate at level 2: on photographs that is about
// eight times faster than zlib at level 6 and gives slightly smaller files, for a working set
// of about twice the image. Larger images stream through zlib at level 3 (about as small as
// level 6, three times faster) so that memory stays near one image.
class PLPNGEncoder : public PLPicEncoder {
public:
    static constexpr int kLibdeflateLevel = 2;
    static constexpr int kZlibLevel = 3;
    static constexpr size_t kWholeImageBytes = size_t{128} << 20;

    // wholeImageLimit: the most filtered bytes deflated in one pass (tests lower it).
    explicit PLPNGEncoder(bool withAlpha = false, size_t wholeImageLimit = kWholeImageBytes)
        : m_WithAlpha(withAlpha), m_WholeImageLimit(wholeImageLimit) {}

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    bool m_WithAlpha;
    size_t m_WholeImageLimit;
};
