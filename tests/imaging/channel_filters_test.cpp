/*
 * Compares the lightness, contrast and intensity filters with formulas written out here for one
 * channel or one pixel at a time, then covers worked examples, 24-bit and grey input, kept bitmap
 * properties and empty bitmaps. Source pixels go through FilterInto or FilterInPlace, come back
 * through Pixel32At and meet an expected value that ends in DirectClamp. Pixel comparisons are
 * exact except in the neutral-intensity test, which allows a difference of 1, so the order of the
 * floating-point steps in the Direct functions matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "PLAnyBmp.h"
#include "PLFilterColorize.h"
#include "PLFilterContrast.h"
#include "PLFilterFillRect.h"
#include "PLFilterFlipRGB.h"
#include "PLFilterGrayscale.h"
#include "PLFilterIntensity.h"
#include "PLFilterLightness.h"
#include "PLWinBmp.h"
#include "colour_test_images.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The channel clamp exactly as documented, without any table.
int DirectClamp(double v) {
    // NaN has to be caught first: it fails both range tests below and would reach the cast, where
    // converting it to int is undefined.
    if (std::isnan(v)) return 0;
    // Both range tests come before the cast because a double outside the range of int, infinity
    // included, must not be converted.
    if (v >= 255) return 255;
    if (v < 0) return 0;
    // The cast cuts the fraction off and does not round: 191.5 gives 191.
    return static_cast<int>(v);
}

// The product is a double, so INT_MAX and INT_MIN cannot overflow. For value 10 the shift is 25.5:
// channel 100 gives 125.5, cut to 125, and 240 gives 265.5, clamped to 255.
int DirectLightness(int value, int c) { return DirectClamp(c + value * 2.55); }

int DirectContrast(double contrast, uint8_t offset, int c) {
    const double shifted = static_cast<double>(offset) - 128;
    // For finite values this is (c + offset - 256) * contrast + 128, so the pivot that stays at
    // 128 is 256 - offset. With contrast 2 and offset 128 the bracket is -128, and channel 100
    // gives 200 - 128 = 72. Keep the two products apart: factored out, infinite contrast would
    // give 255 above the pivot instead of infinity minus infinity, which clamps to 0.
    return DirectClamp(c * contrast + ((shifted - 128) * contrast + 128));
}

// Every pixel of the sweep against a per-channel formula; alpha must be the source's.
template <class Formula>
void ExpectEveryChannel(const PLFilter& filter, Formula formula) {
    PLAnyBmp source;
    MakeChannelSweep(source);
    PLAnyBmp into;
    filter.FilterInto(source, into);
    // The in-place run works on a copy, because the untouched source is still needed below for the
    // expected values.
    PLAnyBmp inPlace;
    inPlace.CopyFrom(source);
    filter.FilterInPlace(inPlace);
    // Pixel32At reads four bytes per pixel, so the format must be settled before the loops. A
    // failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_EQ(into.Format(), PLPixelFormat::A8R8G8B8);
    // Mismatches are counted and checked once, so a broken filter reports one number instead of up
    // to 131072 failures.
    int mismatches = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const PLPixel32 s = Pixel32At(source, x, y);
            const PLPixel32 expected(formula(s.r), formula(s.g), formula(s.b), s.a);
            if (Pixel32At(into, x, y) != expected) ++mismatches;
            if (Pixel32At(inPlace, x, y) != expected) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// (R, G, B) after a filter applied to one 32-bit pixel.
PLPixel32 Filtered(const PLFilter& filter, const PLPixel32& p) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {p});
    filter.FilterInPlace(bmp);
    return Pixel32At(bmp, 0, 0);
}

// The intensity change written out directly: both colour-space conversions and the power for
// this pixel alone.
PLPixel32 DirectIntensity(double intensity, uint8_t offset8, double exponent, PLPixel32 p) {
    const double offset = offset8;
    PLFilterIntensity::Hsv hsv = PLFilterIntensity::RgbToHsv(p.r, p.g, p.b);
    // Below the offset V is kept, yet the pixel still goes through both conversions and may lose 1
    // to truncation. The test also keeps the base of the power from going negative, which would
    // give NaN for a fractional exponent.
    if (hsv.v >= offset) {
        // For intensity 40, offset 128 and exponent 1, k is 5 / 255. A pixel (200, 100, 50) has V
        // = 200, which becomes 200 * (72 * 5 / 255 + 1), about 482.35. The channels keep their
        // ratios, so they become 482.35, 241.2 and 120.6, and clamping gives (255, 241, 120).
        const double k = ((intensity - 20) * 0.25) / std::pow(255.0, exponent);
        hsv.v = hsv.v * (std::pow(hsv.v - offset, exponent) * k + 1);
    }
    const PLFilterIntensity::Rgb rgb = PLFilterIntensity::HsvToRgb(hsv.h, hsv.s, hsv.v);
    return PLPixel32(DirectClamp(rgb.r), DirectClamp(rgb.g), DirectClamp(rgb.b), p.a);
}

}  // namespace

TEST(Lightness, DocumentedExamples) {
    EXPECT_EQ(Filtered(PLFilterLightness(10), PLPixel32(100, 240, 0, 7)),
              PLPixel32(125, 255, 25, 7));
    // A shift of about -255 brings even a full channel to 0, while alpha 7 stays.
    EXPECT_EQ(Filtered(PLFilterLightness(-100), PLPixel32(255, 128, 1, 7)),
              PLPixel32(0, 0, 0, 7));
}

TEST(Lightness, TableMatchesTheFormulaForEveryChannelValue) {
    // The two int limits saturate the whole range: INT_MAX must give 255 for every channel value
    // and INT_MIN must give 0.
    for (const int value : {0, 1, -1, 10, 20, 37, -63, 99, 100, -100, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(value);
        ExpectEveryChannel(PLFilterLightness(value),
                           [&](int c) { return DirectLightness(value, c); });
    }
}

TEST(Contrast, DocumentedExamples) {
    EXPECT_EQ(Filtered(PLFilterContrast(2, 128), PLPixel32(100, 200, 50, 3)),
              PLPixel32(72, 255, 0, 3));
    EXPECT_EQ(Filtered(PLFilterContrast(0.5, 128), PLPixel32(255, 0, 128, 3)),
              PLPixel32(191, 64, 128, 3));
    EXPECT_EQ(Filtered(PLFilterContrast(1, 0), PLPixel32(255, 128, 100, 3)),
              PLPixel32(127, 0, 0, 3));
    EXPECT_EQ(Filtered(PLFilterContrast(1, 128), PLPixel32(1, 77, 254, 3)),
              PLPixel32(1, 77, 254, 3));
}

TEST(Contrast, TableMatchesTheFormulaForEveryChannelValue) {
    // 1.5f and 0.1f are floats widened to double, and 0.1f is not the same number as 0.1. Contrast
    // 0 makes every channel 128, and -1 reverses the order of the channel values.
    const double contrasts[] = {1, 2, 0.5, 1.5f, 0.1f, -1, 0, 1e300, -1e300, kInf, -kInf, kNaN};
    for (const double contrast : contrasts) {
        // The pivots for these offsets are 256, 212, 128, 56 and 1, so they lie above, inside and
        // near the bottom of the channel range.
        for (const int offset : {0, 44, 128, 200, 255}) {
            SCOPED_TRACE(testing::Message() << contrast << ", " << offset);
            ExpectEveryChannel(PLFilterContrast(contrast, static_cast<uint8_t>(offset)),
                               [&](int c) {
                                   return DirectContrast(contrast, static_cast<uint8_t>(offset), c);
                               });
        }
    }
}

TEST(Contrast, NonFiniteContrastFollowsTheClampRules) {
    // Huge contrast: above the pivot 255, below it 0, at it exactly 0.
    EXPECT_EQ(Filtered(PLFilterContrast(1e300, 128), PLPixel32(200, 100, 128)),
              PLPixel32(255, 0, 0));
    // Infinite contrast: base is -inf, so every channel is inf - inf or 0 * inf, not a number.
    EXPECT_EQ(Filtered(PLFilterContrast(kInf, 128), PLPixel32(200, 100, 128)),
              PLPixel32(0, 0, 0));
    EXPECT_EQ(Filtered(PLFilterContrast(kNaN, 128), PLPixel32(200, 100, 128)),
              PLPixel32(0, 0, 0));
}

TEST(Intensity, DocumentedExamples) {
    EXPECT_EQ(Filtered(PLFilterIntensity(40, 128, 1), PLPixel32(200, 100, 50, 9)),
              PLPixel32(255, 241, 120, 9));
    // Intensity 20 makes k zero, so V = 130 is unchanged. Red still drops from 68 to 67, because
    // the way through HSV and back ends slightly below 68 and is truncated.
    EXPECT_EQ(Filtered(PLFilterIntensity(20, 128, 1), PLPixel32(68, 32, 130, 9)),
              PLPixel32(67, 32, 130, 9));
}

TEST(Intensity, RgbToHsvAndBack) {
    const auto hsv = PLFilterIntensity::RgbToHsv(200, 100, 50);
    EXPECT_EQ(hsv.v, 200);
    // Saturation is (max - min) * 255 / max, here 191.25. The doubles are compared exactly, so a
    // rearranged formula that rounds differently can fail.
    EXPECT_EQ(hsv.s, 150.0 * 255 / 200);
    // Hue runs from 0 to 255 with 42.5 for each sixth of the circle. Red is the maximum here, so
    // hue is (g - b) / (max - min) * 42.5, about 14.17.
    EXPECT_EQ(hsv.h, (50.0 / 150) * 42.5);
    const auto blue = PLFilterIntensity::RgbToHsv(0, 0, 255);  // h = 4: 170
    EXPECT_EQ(blue.h, 170);
    const auto magenta = PLFilterIntensity::RgbToHsv(255, 0, 1);  // negative h wraps
    EXPECT_EQ(magenta.h, (-1.0 / 255) * 42.5 + 255);
    // For black both max and max - min are zero, so hue and saturation need a defined result in
    // place of 0 / 0.
    const auto black = PLFilterIntensity::RgbToHsv(0, 0, 0);
    EXPECT_EQ(black.h, 0);
    EXPECT_EQ(black.s, 0);

    // A saturation below 1 counts as grey and V goes to the channels unclamped: 300 comes back as
    // 300, and clamping is left to the caller.
    const auto grey = PLFilterIntensity::HsvToRgb(100, 0.9, 300);  // trunc(S) = 0
    EXPECT_EQ(grey.r, 300);
    EXPECT_EQ(grey.b, 300);
    const auto red = PLFilterIntensity::HsvToRgb(0, 255, 255);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
}

TEST(Intensity, NeutralIntensityMovesNoChannelByMoreThanOne) {
    PLAnyBmp source;
    MakeChannelSweep(source);
    PLAnyBmp result;
    PLFilterIntensity(20, 128, 1).FilterInto(source, result);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const PLPixel32 s = Pixel32At(source, x, y);
            const PLPixel32 r = Pixel32At(result, x, y);
            // The channels are promoted to int before the subtraction, so a result above the
            // source gives a negative number and does not wrap.
            ASSERT_LE(std::abs(s.r - r.r), 1) << x << "," << y;
            ASSERT_LE(std::abs(s.g - r.g), 1) << x << "," << y;
            ASSERT_LE(std::abs(s.b - r.b), 1) << x << "," << y;
            ASSERT_EQ(s.a, r.a);
        }
    }
}

// The value table (and the vector version of the conversions) against the per-pixel formula,
// over the sweep, where every value V occurs, and over random colours in rows whose length
// leaves a remainder after groups of eight.
TEST(Intensity, ValueTableMatchesTheFormulaForEveryPixel) {
    struct Params {
        double intensity;
        // An int and not a uint8_t, so that the trace message prints a number; a uint8_t would be
        // streamed as a character.
        int offset;
        double exponent;
    };
    // Edge cases among these: offset 255 admits V = 255 alone, where the power is 0. Exponent -1
    // divides by zero at V = 10. Exponent NaN spoils every pixel, since offset 0 admits all of
    // them. Exponent 0 with intensity -200 gives the factor -54, so V turns negative from 90 up.
    const Params params[] = {{40, 128, 1},   {20, 128, 1},     {0, 0, 2.5},    {100, 255, 0.5},
                             {30, 10, -1},   {25, 0, kNaN},    {kInf, 50, 1},  {1e9f, 3, 3},
                             {-200, 90, 0},  {35.5f, 17, 0.3f}};
    PLAnyBmp sweep;
    MakeChannelSweep(sweep);
    PLAnyBmp random;
    // 1021 is 127 * 8 + 5, so five pixels are left over in each row.
    random.Allocate(1021, 61, PLPixelFormat::A8R8G8B8);
    // The seed is fixed, so a failure repeats, and it must not be zero: the shifts and xors below
    // would then yield zero for ever.
    uint32_t state = 88172645u;
    for (int y = 0; y < random.Height(); ++y) {
        for (int x = 0; x < random.Width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::memcpy(random.Rows()[y] + 4 * x, &state, 4);
        }
    }
    for (const Params& p : params) {
        SCOPED_TRACE(testing::Message() << p.intensity << ", " << p.offset << ", " << p.exponent);
        const PLFilterIntensity filter(p.intensity, static_cast<uint8_t>(p.offset), p.exponent);
        for (const PLAnyBmp* source : {&sweep, &random}) {
            PLAnyBmp result;
            filter.FilterInto(*source, result);
            int mismatches = 0;
            for (int y = 0; y < source->Height(); ++y) {
                for (int x = 0; x < source->Width(); ++x) {
                    const PLPixel32 expected =
                        DirectIntensity(p.intensity, static_cast<uint8_t>(p.offset), p.exponent,
                                        Pixel32At(*source, x, y));
                    if (Pixel32At(result, x, y) != expected) ++mismatches;
                }
            }
            EXPECT_EQ(mismatches, 0) << "image width " << source->Width();
        }
    }
}

TEST(ChannelFilters, TwentyFourBitPixelsAreThreeBytesApart) {
    const uint8_t bgr[] = {100, 200, 50, 10, 20, 30};
    PLWinBmp bmp;
    // The bytes go in blue, green, red order. With contrast 2 the first pixel gives 72, 255 and 0;
    // the second gives 2 * 10 - 128 = -108 and two more negative values, all clamped to 0. A step
    // of four bytes would miss some of these.
    bmp.Allocate(2, 1, PLPixelFormat::R8G8B8, bgr);
    PLFilterContrast(2, 128).FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::R8G8B8);
    const uint8_t contrast[] = {72, 255, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], contrast, 6));

    PLAnyBmp src;
    src.Allocate(2, 1, PLPixelFormat::R8G8B8, bgr);
    PLAnyBmp lighter;
    PLFilterLightness(10).FilterInto(src, lighter);
    EXPECT_EQ(lighter.Format(), PLPixelFormat::R8G8B8);
    const uint8_t lightness[] = {125, 225, 75, 35, 45, 55};
    EXPECT_EQ(0, std::memcmp(lighter.Rows()[0], lightness, 6));

    PLAnyBmp intense;
    const uint8_t pixel[] = {50, 100, 200};
    // Read blue first, this is the pixel (200, 100, 50) of the documented example, so the expected
    // bytes are 255, 241, 120 in reverse.
    src.Allocate(1, 1, PLPixelFormat::B8G8R8, pixel);
    PLFilterIntensity(40, 128, 1).FilterInto(src, intense);
    EXPECT_EQ(intense.Format(), PLPixelFormat::B8G8R8);
    const uint8_t intensity[] = {120, 241, 255};
    EXPECT_EQ(0, std::memcmp(intense.Rows()[0], intensity, 3));
}

TEST(ChannelFilters, ResultKeepsFormatNameResolutionAndAlpha) {
    PLAnyBmp src;
    // X8R8G8B8 has no alpha by name, yet its fourth byte has to come through as 42.
    MakeRow32(src, {PLPixel32(100, 100, 100, 42)}, PLPixelFormat::X8R8G8B8);
    src.SetResolution({300, 150});
    const PLFilterLightness lightness(10);
    const PLFilterContrast contrast(2, 128);
    const PLFilterIntensity intensity(40, 0, 1);
    // The list type is spelled out because pointers to three different classes give the compiler
    // no common type to deduce.
    for (const PLFilter* filter : std::initializer_list<const PLFilter*>{&lightness, &contrast, &intensity}) {
        PLWinBmp target;
        filter->FilterInto(src, target);
        EXPECT_EQ(target.Format(), PLPixelFormat::X8R8G8B8);
        // The parentheses around the braces keep the macro from taking the comma inside them as an
        // argument separator.
        EXPECT_EQ(target.Resolution(), (PLPoint{300, 150}));
        EXPECT_EQ(Pixel32At(target, 0, 0).a, 42);
    }
}

TEST(ChannelFilters, FilterIntoItselfBehavesAsInPlace) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {PLPixel32(100, 240, 0, 7)});
    // Source and target are one object, so allocating the target first would destroy the input. A
    // second application would show as 150 in red instead of 125.
    PLFilterLightness(10).FilterInto(bmp, bmp);
    EXPECT_EQ(Pixel32At(bmp, 0, 0), PLPixel32(125, 255, 25, 7));
}

// What a script such as FILTER_GRAYSCALE(); FILTER_CONTRAST(2, 128); means: the grey result is
// brought back to 32 bits, then changed.
TEST(ChannelFilters, GreyInputIsConvertedToA8R8G8B8First) {
    // Holds a reference, so the filters must outlive the array; they are declared before it.
    struct Case {
        const PLFilter& filter;
        PLPixel32 expected;
    };
    const PLFilterLightness lightness(10);
    const PLFilterContrast contrast(2, 128);
    const PLFilterIntensity intensity(40, 128, 1);
    // Grey 100 gives 100 + 25.5, cut to 125, and 2 * 100 - 128 = 72. Intensity leaves it alone
    // because V = 100 is below the offset 128. Alpha 255 comes from the conversion of L8.
    const Case cases[] = {{lightness, PLPixel32(125, 125, 125, 255)},
                          {contrast, PLPixel32(72, 72, 72, 255)},
                          {intensity, PLPixel32(100, 100, 100, 255)}};
    for (const Case& c : cases) {
        PLWinBmp bmp;
        MakeGreyRow(bmp, {100});
        bmp.SetResolution({10, 20});
        c.filter.FilterInPlace(bmp);
        ASSERT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
        EXPECT_EQ(bmp.Resolution(), (PLPoint{10, 20}));
        EXPECT_EQ(Pixel32At(bmp, 0, 0), c.expected);

        PLAnyBmp grey;
        MakeGreyRow(grey, {100});
        PLAnyBmp target;
        c.filter.FilterInto(grey, target);
        ASSERT_EQ(target.Format(), PLPixelFormat::A8R8G8B8);
        EXPECT_EQ(Pixel32At(target, 0, 0), c.expected);
    }

    PLAnyBmp chain;
    MakeRow32(chain, {PLPixel32(200, 100, 50)});
    PLFilterGrayscale().FilterInPlace(chain);
    PLFilterContrast(2, 128).FilterInPlace(chain);
    ASSERT_EQ(chain.Format(), PLPixelFormat::A8R8G8B8);
    // Grey value 117 -> 2 * (117 - 128) + 128 = 106.
    EXPECT_EQ(Pixel32At(chain, 0, 0), PLPixel32(106, 106, 106, 255));
}

TEST(ColourFilters, EmptyBitmapsPassThroughEveryFilter) {
    const PLFilterGrayscale grayscale;
    const PLFilterColorize colorize(10, 50);
    const PLFilterLightness lightness(10);
    const PLFilterContrast contrast(2, 128);
    const PLFilterIntensity intensity(40, 128, 1);
    const PLFilterFlipRGB flip;
    // The rectangle starts at negative coordinates and reaches past the bitmap, so it has to be
    // clipped to nothing.
    const PLFilterFillRect<PLPixel32> fill(-5, -5, 5, 5, PLPixel32(1, 2, 3));
    const PLFilter* filters[] = {&grayscale, &colorize, &lightness, &contrast,
                                 &intensity, &flip,     &fill};
    for (const PLFilter* filter : filters) {
        // No pixels at all, rows without pixels, and columns without rows: a loop that trusts just
        // one of the two sizes is caught by one of these.
        for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
            PLWinBmp bmp;
            bmp.Allocate(width, height, PLPixelFormat::A8R8G8B8);
            filter->FilterInPlace(bmp);
            EXPECT_EQ(bmp.Width(), width);
            EXPECT_EQ(bmp.Height(), height);
        }
    }
}
