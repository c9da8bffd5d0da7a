/*
 * Changes brightness by converting pixels to HSV, replacing the value and converting back.
 * ValueTable works out the replacement for the 256 possible values once per application, and
 * IntensityRows applies it to each row. Hue, saturation and value share a scale of 0 to 255, with
 * a full turn of hue being 255. Both entry points use the same table and row code.
 */
#include "PLFilterIntensity.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "PLColourFilterSupport.h"
#include "PLColourKernels.h"
#include "PLColourMath.h"

namespace {

// Both early returns prevent a division by zero: black has max 0, and equal channels have max -
// min 0. For (200, 100, 50) the saturation is 150 * 255 / 200 = 191.25, the hue 50 / 150 * 42.5 =
// 14.17 and the value 200.
PLFilterIntensity::Hsv IntegerRgbToHsv(int64_t r, int64_t g, int64_t b) {
    const int64_t max = std::max({r, g, b});
    const int64_t min = std::min({r, g, b});
    const auto value = static_cast<double>(max);
    if (max == 0) return {0, 0, value};
    const double saturation = static_cast<double>((max - min) * 255) / static_cast<double>(max);
    if (saturation == 0) return {0, 0, value};
    const auto d = static_cast<double>(max - min);
    double h;
    if (r == max) {
        h = static_cast<double>(g - b) / d;
    } else if (g == max) {
        h = static_cast<double>(b - r) / d + 2;
    } else {
        h = static_cast<double>(r - g) / d + 4;
    }
    // Each of the six hue sectors spans 255 / 6 = 42.5. When red is largest and blue exceeds green
    // the hue is negative and wraps: (200, 50, 100) gives -14.17, then 240.83.
    double hue = h * 42.5;
    if (hue < 0) hue += 255;
    if (hue > 255) hue -= 255;
    return {hue, saturation, value};
}

// The new value for each integer value V: only V decides it, so 256 entries cover every pixel.
std::array<double, 256> ValueTable(double intensity, double offset, double exponent) {
    // Intensity 20 makes the gain zero; higher settings brighten and lower ones darken. Dividing
    // by 255 to the exponent scales the power term to at most 1 for positive exponents and offsets
    // from 0 up. With intensity 60, offset 0 and exponent 1, value 51 becomes 51 * (51 * 10 / 255
    // + 1) = 153.
    const double a = (intensity - 20) * 0.25;
    const double k = a / std::pow(255.0, exponent);
    std::array<double, 256> table;
    for (int v = 0; v < 256; ++v) {
        const auto value = static_cast<double>(v);
        // Values below the offset stay unchanged, which also keeps the base of pow from being
        // negative.
        table[v] = value >= offset ? value * (std::pow(value - offset, exponent) * k + 1) : value;
    }
    return table;
}

void IntensityRows(const PLBmpBase& source, PLBmp& target, int step,
                   const std::array<double, 256>& newValue) {
    uint8_t* const* srcRows = source.Rows();
    uint8_t* const* dstRows = target.Rows();
    const int width = source.Width();
    const int height = source.Height();
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = srcRows[y];
        uint8_t* dst = dstRows[y];
        // The result counts the pixels already handled, and the scalar loop continues from there;
        // 24-bit rows start at 0.
        const int done = step == 4 ? PLIntensityRowVector(src, dst, width, newValue.data()) : 0;
        src += done * step;
        dst += done * step;
        for (int x = done; x < width; ++x, src += step, dst += step) {
            PLFilterIntensity::Hsv hsv = IntegerRgbToHsv(src[2], src[1], src[0]);
            // The value is the largest of three bytes, so the cast is exact and the index stays
            // within the table.
            hsv.v = newValue[static_cast<int>(hsv.v)];
            const PLFilterIntensity::Rgb rgb = PLFilterIntensity::HsvToRgb(hsv.h, hsv.s, hsv.v);
            // All four source bytes are read before the first write, so src and dst may be the
            // same row.
            const uint8_t alpha = step == 4 ? src[3] : 0;
            // A raised value can exceed 255, so the channels need clamping.
            dst[2] = PLClampToByte(rgb.r);
            dst[1] = PLClampToByte(rgb.g);
            dst[0] = PLClampToByte(rgb.b);
            if (step == 4) dst[3] = alpha;
        }
    }
}

}  // namespace

// Fractions are dropped before the conversion, so an input of 99.9 counts as 99.
PLFilterIntensity::Hsv PLFilterIntensity::RgbToHsv(double red, double green, double blue) {
    return IntegerRgbToHsv(PLTruncToInt32(red), PLTruncToInt32(green), PLTruncToInt32(blue));
}

// The integer part of h picks the sector and f is the position within it. Hue 14.17, saturation
// 191.25 and value 200 give sector 0 and f = 0.33, hence (200, 100, 50) again. Hue 255 gives
// sector 6 with f = 0, which yields the same colour as hue 0.
PLFilterIntensity::Rgb PLFilterIntensity::HsvToRgb(double hue, double saturation, double value) {
    if (PLTruncToInt32(saturation) == 0) return {value, value, value};
    const double h = (hue * 6) / 255;
    const double s = saturation / 255;
    const double v = value / 255;
    const int32_t i = PLTruncToInt32(h);
    const double f = h - i;
    const double p = (1 - s) * v;
    const double q = (1 - f * s) * v;
    const double t = (1 - s * (1 - f)) * v;
    switch (i) {
        case 1: return {q * 255, v * 255, p * 255};
        case 2: return {p * 255, v * 255, t * 255};
        case 3: return {p * 255, q * 255, v * 255};
        case 4: return {t * 255, p * 255, v * 255};
        case 5: return {v * 255, p * 255, q * 255};
        default: return {v * 255, t * 255, p * 255};  // 0; hues outside 0..255 land here too
    }
}

void PLFilterIntensity::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    const auto table = ValueTable(m_Intensity, m_Offset, m_Exponent);
    PLColourFilterInto(source, target, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        IntensityRows(src, dst, step, table);
    });
}

void PLFilterIntensity::FilterInPlace(PLBmp& bitmap) const {
    const auto table = ValueTable(m_Intensity, m_Offset, m_Exponent);
    PLColourFilterInPlace(bitmap, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        IntensityRows(src, dst, step, table);
    });
}
