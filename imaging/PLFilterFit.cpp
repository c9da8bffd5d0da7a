/*
 * Computes a target size, from a box or from a percentage, and hands the pixel work to
 * PLFilterResizeBilinear. Both filters check their parameters first, then reject empty images,
 * then do the size arithmetic in 64 bits and pass it to ResizeTo, which narrows it to int.
 */
#include "PLFilterFit.h"

#include <algorithm>
#include <climits>
#include <string>

#include "PLBitmapLimits.h"
#include "PLBmp.h"
#include "PLFilterResizeBilinear.h"
#include "PLTextException.h"

namespace {

void RejectEmptyImage(const PLBmpBase& source) {
    if (source.Width() <= 0 || source.Height() <= 0) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN, "Cannot resize an empty image.");
    }
}

// The range check must precede the casts, which would otherwise turn an oversized side into an
// unrelated int.
void ResizeTo(const PLBmpBase& source, PLBmp& target, PLSize64 size) {
    // A side that no int can hold is far beyond the ceiling the resize would apply.
    if (size.width > INT_MAX || size.height > INT_MAX) PLThrowOutOfMemory();
    PLFilterResizeBilinear(static_cast<int>(size.width), static_cast<int>(size.height))
        .FilterInto(source, target);
}

}  // namespace

// Cross-multiplying compares the two shapes without fractions. For 400 x 300 into 200 x 200, 80000
// >= 60000, so the width binds and the height is (60000 + 200) / 400 = 150. A 1000 x 1 image in a
// 100 x 100 box would round to height 0, which max lifts to 1.
PLSize64 PLFilterFit::FitSize(int64_t width, int64_t height, int64_t boxWidth, int64_t boxHeight) {
    // Every operand is below 2^31, so no product or sum here leaves 64 bits.
    if (width * boxHeight >= height * boxWidth) {
        return {boxWidth, std::max<int64_t>(1, (height * boxWidth + width / 2) / width)};
    }
    return {std::max<int64_t>(1, (width * boxHeight + height / 2) / height), boxHeight};
}

void PLFilterFit::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (m_BoxWidth <= 0 || m_BoxHeight <= 0) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN,
                              "Cannot fit into " + std::to_string(m_BoxWidth) + " x " +
                                  std::to_string(m_BoxHeight) +
                                  " pixels: width and height must be at least 1.");
    }
    // FitSize divides by the source's width or height, so neither may be zero.
    RejectEmptyImage(source);
    ResizeTo(source, target, FitSize(source.Width(), source.Height(), m_BoxWidth, m_BoxHeight));
}

// Adding 50 before dividing by 100 rounds half up: 25 percent of 10 is (250 + 50) / 100 = 3.
PLSize64 PLFilterScale::ScaleSize(int64_t width, int64_t height, int64_t percent) {
    return {std::max<int64_t>(1, (width * percent + 50) / 100),
            std::max<int64_t>(1, (height * percent + 50) / 100)};
}

void PLFilterScale::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (m_Percent < kMinPercent || m_Percent > kMaxPercent) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN,
                              "Cannot scale by " + std::to_string(m_Percent) +
                                  " %: the percentage must be from 1 to 10000.");
    }
    RejectEmptyImage(source);
    ResizeTo(source, target, ScaleSize(source.Width(), source.Height(), m_Percent));
}
