/*
 * Shifts colour channels by a fixed amount through a 256-entry lookup table built at the start of
 * each call. The shared colour-filter helpers supply the bitmaps and pixel step; the lambda
 * applies the table.
 */
#include "PLFilterLightness.h"

#include <array>

#include "PLColourFilterSupport.h"
#include "PLColourMath.h"

namespace {

// Each channel depends on its own value only: one table of 256 results per application.
std::array<uint8_t, 256> LightnessTable(int lightness) {
    // A lightness of 20 shifts by about 51, so inputs above 204 end at 255.
    const double offset = lightness * 2.55;
    std::array<uint8_t, 256> table;
    for (int c = 0; c < 256; ++c) table[c] = PLClampToByte(c + offset);
    return table;
}

}  // namespace

void PLFilterLightness::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    const auto table = LightnessTable(m_Lightness);
    PLColourFilterInto(source, target, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        PLApplyChannelTable(src, dst, step, table.data());
    });
}

void PLFilterLightness::FilterInPlace(PLBmp& bitmap) const {
    const auto table = LightnessTable(m_Lightness);
    PLColourFilterInPlace(bitmap, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        PLApplyChannelTable(src, dst, step, table.data());
    });
}
