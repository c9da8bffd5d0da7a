#include "PLFilterColorize.h"

#include <algorithm>
#include <array>

#include "PLColourFilterSupport.h"
#include "PLColourKernels.h"
#include "PLColourMath.h"

namespace {

// Pixels whose grey values are computed in one go before the lookups.
constexpr int kChunk = 512;

// The grey value of each pixel picks its colour from the table; computing the grey value on
// the fly gives the same bytes as a separate grey image, without allocating one.
void ColorizeRows4(PLBmp& bitmap, const std::array<PLPixel24, 256>& table) {
    std::array<uint32_t, 256> opaque;
    for (int i = 0; i < 256; ++i) {
        opaque[i] = table[i].b | uint32_t{table[i].g} << 8 | uint32_t{table[i].r} << 16 |
                    0xFF000000u;
    }
    uint8_t* const* rows = bitmap.Rows();
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    uint8_t grey[kChunk];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += kChunk) {
            const int n = std::min(kChunk, width - x);
            uint8_t* p = rows[y] + size_t{4} * x;
            PLGreyRow(p, 4, grey, n);
            for (int i = 0; i < n; ++i) PLStore32(p + 4 * i, opaque[grey[i]]);
        }
    }
}

void ColorizeRows3(PLBmp& bitmap, const std::array<PLPixel24, 256>& table) {
    uint8_t* const* rows = bitmap.Rows();
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int x = 0; x < width; ++x, p += 3) {
            const PLPixel24 c = table[PLGreyOf(p[2], p[1], p[0])];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

}  // namespace

void PLFilterColorize::ProcessInPlace(PLBmp& bitmap) const {
    // Grey formats and depths other than 24 and 32 bits stay as they are.
    const int step = PLColourPixelStep(bitmap.BitsPerPixel());
    if (step == 0 || PLIsGreyFormat(bitmap.Format())) return;

    std::array<PLPixel24, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = HlsToRgb(m_Hue, i, m_Saturation);
    if (step == 4) {
        ColorizeRows4(bitmap, table);
    } else {
        ColorizeRows3(bitmap, table);
    }
}

PLPixel24 PLFilterColorize::HlsToRgb(double hue, double lightness, double saturation) {
    const double l = lightness / 255;
    const double s = saturation / 100;
    const double m2 = l <= 0.5 ? (1 + s) * l : (l + s) - l * s;
    const double m1 = (l + l) - m2;
    if (s < 0.001) {
        const uint8_t grey = PLTruncToByte(l * 255);
        return PLPixel24(grey, grey, grey);
    }
    return PLPixel24(HueToChannel(m1, m2, hue + 120), HueToChannel(m1, m2, hue),
                     HueToChannel(m1, m2, hue - 120));
}

uint8_t PLFilterColorize::HueToChannel(double m1, double m2, double hue) {
    if (hue > 360) hue -= 360;
    if (hue < 0) hue += 360;
    double v;
    if (hue < 60) {
        v = m1 + (hue * (m2 - m1)) / 60;
    } else if (hue < 180) {
        v = m2;
    } else if (hue < 240) {
        v = m1 + ((240 - hue) * (m2 - m1)) / 60;
    } else {
        v = m1;
    }
    // Outside saturations 0 to 100 the value leaves 0..255 and keeps its low 8 bits.
    return PLTruncToByte(v * 255);
}
