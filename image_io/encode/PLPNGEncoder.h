#pragma once

#include <cstddef>

#include "PLPicEncoder.h"

// PNG, 8 bits per sample: RGB, or RGBA when asked to keep alpha. Each row gets the PNG filter
// with the smallest sum of absolute differences (the usual adaptive choice). Images up to
// kWholeImageBytes of filtered data are deflated in one pass with libdeflate, which is several
// times faster than zlib at the same size; larger ones stream through zlib so that memory stays
// near one image.
class PLPNGEncoder : public PLPicEncoder {
public:
    static constexpr int kLibdeflateLevel = 4;
    static constexpr int kZlibLevel = 3;
    static constexpr size_t kWholeImageBytes = size_t{48} << 20;

    // wholeImageLimit: the most filtered bytes deflated in one pass (tests lower it).
    explicit PLPNGEncoder(bool withAlpha = false, size_t wholeImageLimit = kWholeImageBytes)
        : m_WithAlpha(withAlpha), m_WholeImageLimit(wholeImageLimit) {}

    void Encode(const PLBmpBase& bmp, PLFileSink& sink) const override;

private:
    bool m_WithAlpha;
    size_t m_WholeImageLimit;
};
