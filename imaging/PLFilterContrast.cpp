/*
 * Adjusts contrast by running colour channels through a 256-entry table. Both entry points build
 * the same table from the stored parameters; they differ only in whether the support code writes
 * to a target or to the bitmap itself.
 */
#include "PLFilterContrast.h"

#include <array>

#include "PLColourFilterSupport.h"
#include "PLColourMath.h"

namespace {

// Each channel depends on its own value only: one table of 256 results per application.
std::array<uint8_t, 256> ContrastTable(double contrast, double shiftedOffset) {
    // The constant part of the curve. With contrast 2 and shifted offset 0 it is -128, so 128
    // stays 128, 100 becomes 72 and 200 gives 272, clamped to 255.
    const double base = (shiftedOffset - 128) * contrast + 128;
    std::array<uint8_t, 256> table;
    for (int c = 0; c < 256; ++c) table[c] = PLClampToByte(c * contrast + base);
    return table;
}

}  // namespace

void PLFilterContrast::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    const auto table = ContrastTable(m_Contrast, m_Offset);
    PLColourFilterInto(source, target, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        PLApplyChannelTable(src, dst, step, table.data());
    });
}

void PLFilterContrast::FilterInPlace(PLBmp& bitmap) const {
    const auto table = ContrastTable(m_Contrast, m_Offset);
    PLColourFilterInPlace(bitmap, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        PLApplyChannelTable(src, dst, step, table.data());
    });
}
