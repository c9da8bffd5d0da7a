/*
 * Gives a bitmap description its default state and derives the palette size and grey ramp from the
 * bit depth.
 */
#include "PLBmpBase.h"

void PLBmpBase::ResetInfo(int width, int height, const PLPixelFormat& format) {
    m_Width = width;
    m_Height = height;
    m_PixelFormat = format;
    m_Resolution = {0, 0};
    if (BitsPerPixel() <= 8) FillGreyPalette();
}

int PLBmpBase::PaletteEntries() const {
    const int bpp = BitsPerPixel();
    return bpp > 0 && bpp <= 8 ? 1 << bpp : 0;
}

void PLBmpBase::FillGreyPalette() {
    const int n = PaletteEntries();
    if (!m_pClrTab || n < 2) return;
    // With 16 entries the step is 17, so entry 15 is 255.
    const int step = 255 / (n - 1);
    for (int i = 0; i < n; ++i) {
        const auto g = static_cast<uint8_t>(step * i);
        m_pClrTab[i] = PLPixel32(g, g, g, 255);
    }
}
