#pragma once

#include <cstdint>

#include "PLFilter.h"

// A size in 64 bits: computed sizes may exceed what a bitmap can take.
struct PLSize64 {
    int64_t width;
    int64_t height;
    friend bool operator==(const PLSize64&, const PLSize64&) = default;
};

// Scales the image with the bilinear two-pass scaler so that it fits inside boxWidth x
// boxHeight, keeping its shape; it enlarges as well as shrinks. The pixels are exactly
// PLFilterResizeBilinear's at the size FitSize gives. A box side below 1 or an empty image
// throws PLTextException code 2; a result beyond the bitmap ceiling throws code 10.
class PLFilterFit : public PLFilter {
public:
    PLFilterFit(int boxWidth, int boxHeight) : m_BoxWidth(boxWidth), m_BoxHeight(boxHeight) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;

    int GetBoxWidth() const { return m_BoxWidth; }
    int GetBoxHeight() const { return m_BoxHeight; }

    // The result size for a width x height image (all four values at least 1): when
    // width * boxHeight >= height * boxWidth the width binds and the other side is
    // height * boxWidth / width rounded half up, at least 1; otherwise the height binds alike.
    static PLSize64 FitSize(int64_t width, int64_t height, int64_t boxWidth, int64_t boxHeight);

private:
    int m_BoxWidth;
    int m_BoxHeight;
};

// Scales both sides by percent / 100 (rounded half up, at least 1) with the bilinear two-pass
// scaler; the pixels are exactly PLFilterResizeBilinear's at the size ScaleSize gives. A
// percentage outside 1 to 10000 or an empty image throws PLTextException code 2; a result
// beyond the bitmap ceiling throws code 10.
class PLFilterScale : public PLFilter {
public:
    static constexpr int kMinPercent = 1;
    static constexpr int kMaxPercent = 10000;

    explicit PLFilterScale(int percent) : m_Percent(percent) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;

    int GetPercent() const { return m_Percent; }

    static PLSize64 ScaleSize(int64_t width, int64_t height, int64_t percent);

private:
    int m_Percent;
};
