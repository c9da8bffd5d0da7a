/*
 * Checks the conversion of bitmaps to 8-bit grey and their tinting by hue and saturation. Expected
 * greys come from a weighted sum truncated to an integer. The broader tinting tests build on that:
 * they first take the grey image of the same source, then compare the tinted pixels with what that
 * grey should give. Small helpers push one pixel through a filter, while larger tests sweep whole
 * ranges of colours. The last tests call the channel calculation directly, with hues and values
 * outside the normal range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "PLAnyBmp.h"
#include "PLFilterColorize.h"
#include "PLFilterGrayscale.h"
#include "PLWinBmp.h"
#include "colour_test_images.h"

namespace {

// The grey value exactly as the filter documents it.
int DirectGrey(int r, int g, int b) {
    // The weights add up to 1, but the cast truncates and doubles are inexact, so the order of the
    // additions is part of the result. Pure red gives 255 * 0.212671 = 54.23, hence 54.
    return static_cast<int>((g * 0.71516 + r * 0.212671) + b * 0.072169);
}

uint8_t GreyOfPixel(const PLPixel32& p) {
    PLAnyBmp src;
    MakeRow32(src, {p});
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(src, grey);
    return grey.Rows()[0][0];
}

PLPixel32 Colorized(double hue, double saturation, const PLPixel32& p) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {p});
    PLFilterColorize(hue, saturation).FilterInPlace(bmp);
    return Pixel32At(bmp, 0, 0);
}

}  // namespace

TEST(Grayscale, PrimariesAndWhite) {
    EXPECT_EQ(GreyOfPixel(PLPixel32(255, 0, 0)), 54);
    EXPECT_EQ(GreyOfPixel(PLPixel32(0, 255, 0)), 182);
    EXPECT_EQ(GreyOfPixel(PLPixel32(0, 0, 255)), 18);
    EXPECT_EQ(GreyOfPixel(PLPixel32(255, 255, 255)), 255);
    EXPECT_EQ(GreyOfPixel(PLPixel32(0, 0, 0)), 0);
}

TEST(Grayscale, TenGreyLevelsDropByOne) {
    // For these greys the three products add up to just under the integer, and truncation takes
    // one off: 19 comes out as 18.
    const std::set<int> dropping = {19, 31, 38, 62, 76, 124, 125, 152, 248, 250};
    PLAnyBmp src;
    src.Allocate(256, 1, PLPixelFormat::A8R8G8B8);
    for (int g = 0; g < 256; ++g) {
        const PLPixel32 p(g, g, g, 0);
        std::memcpy(src.Rows()[0] + 4 * g, &p, 4);
    }
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(src, grey);
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(grey.Rows()[0][g], dropping.count(g) ? g - 1 : g) << "grey level " << g;
    }
}

TEST(Grayscale, EveryColourMatchesTheWeightedSum) {
    // All 2^24 colours, one row of 4096 per red/green-high combination.
    PLAnyBmp src;
    src.Allocate(4096, 4096, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 4096; ++y) {
        for (int x = 0; x < 4096; ++x) {
            // The counters form 0x00RRGGBB. With y = 0x123 and x = 0x456 the colour is 0x123456,
            // so red is 0x12, green 0x34 and blue 0x56.
            const uint32_t rgb = static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
            std::memcpy(src.Rows()[y] + 4 * x, &rgb, 4);
        }
    }
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(src, grey);
    int mismatches = 0;
    for (int y = 0; y < 4096; ++y) {
        for (int x = 0; x < 4096; ++x) {
            const uint32_t rgb = static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
            const int expected = DirectGrey(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
            // The count rises on a mismatch alone. At most five colours are printed, while the
            // total still reaches the final check; a wrong weight could otherwise print millions
            // of lines.
            if (grey.Rows()[y][x] != expected && ++mismatches <= 5) {
                ADD_FAILURE() << "colour 0x" << std::hex << rgb;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Grayscale, InPlaceGivesL8WithGreyPaletteAndKeepsTheResolution) {
    PLWinBmp bmp;
    bmp.Allocate(2, 2, PLPixelFormat::A8R8G8B8, nullptr, 0, {72, 96});
    const PLPixel32 colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {19, 19, 19}};
    // i / 2 is the row and i % 2 the column, so blue (i = 2) starts the second row.
    for (int i = 0; i < 4; ++i) std::memcpy(bmp.Rows()[i / 2] + 4 * (i % 2), &colours[i], 4);
    PLFilterGrayscale().FilterInPlace(bmp);
    // Stops here on another format, since the reads below rely on one byte per pixel and 256
    // palette entries.
    ASSERT_EQ(bmp.Format(), PLPixelFormat::L8);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{72, 96}));
    EXPECT_EQ(bmp.Rows()[0][0], 54);
    EXPECT_EQ(bmp.Rows()[0][1], 182);
    EXPECT_EQ(bmp.Rows()[1][0], 18);
    // Grey 19 is one of the levels that drop by one, so it happens to meet blue's 18.
    EXPECT_EQ(bmp.Rows()[1][1], 18);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bmp.Palette()[i], PLPixel32(i, i, i, 255));
}

TEST(Grayscale, TwentyFourBitSourceStepsThreeBytes) {
    // Red, green and blue pixels, stored in blue, green, red byte order. A four-byte step would
    // start the second pixel at byte 4 and mix it with the third.
    const uint8_t bgr[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    PLAnyBmp src;
    src.Allocate(3, 1, PLPixelFormat::R8G8B8, bgr);
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(src, grey);
    EXPECT_EQ(grey.Rows()[0][0], 54);
    EXPECT_EQ(grey.Rows()[0][1], 182);
    EXPECT_EQ(grey.Rows()[0][2], 18);
}

TEST(Grayscale, GreySourceIsReturnedUnchanged) {
    PLAnyBmp bmp;
    // 19 is the telling value: weighing it again as a colour would turn it into 18.
    MakeGreyRow(bmp, {0, 19, 200, 255});
    bmp.SetResolution({5, 6});
    PLFilterGrayscale().FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::L8);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{5, 6}));
    EXPECT_EQ(bmp.Rows()[0][1], 19);
    EXPECT_EQ(bmp.Rows()[0][2], 200);

    PLAnyBmp copy;
    PLFilterGrayscale().FilterInto(bmp, copy);
    EXPECT_EQ(copy.Format(), PLPixelFormat::L8);
    EXPECT_EQ(0, std::memcmp(copy.Rows()[0], bmp.Rows()[0], 4));
}

TEST(Grayscale, PaletteSourceIsReadThroughItsColours) {
    PLAnyBmp src;
    const uint8_t indices[] = {0, 1};
    src.Allocate(2, 1, PLPixelFormat::I8, indices);
    // Taken as greys, indices 0 and 1 would stay 0 and 1; through the palette they are red and
    // blue, which give 54 and 18.
    src.Palette()[0] = PLPixel32(255, 0, 0);
    src.Palette()[1] = PLPixel32(0, 0, 255);
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(src, grey);
    ASSERT_EQ(grey.Format(), PLPixelFormat::L8);
    EXPECT_EQ(grey.Rows()[0][0], 54);
    EXPECT_EQ(grey.Rows()[0][1], 18);
}

TEST(Grayscale, FilterIntoItselfBehavesAsInPlace) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {PLPixel32(255, 0, 0)});
    // Source and target are one object, so giving the target its new format before the source is
    // read would lose the pixels.
    PLFilterGrayscale().FilterInto(bmp, bmp);
    ASSERT_EQ(bmp.Format(), PLPixelFormat::L8);
    EXPECT_EQ(bmp.Rows()[0][0], 54);
}

TEST(Colorize, ExamplesAtKnownGreyValues) {
    struct Case {
        double hue, saturation;
        PLPixel32 source, expected;
    };
    // Alpha 9 must not come through: the expected pixels have alpha 255.
    const PLPixel32 grey128(128, 128, 128, 9);
    // On a 0 to 255 scale, for lightness L above the middle and saturation s as a fraction, the
    // usual HLS formula gives high = L + 255s - L * s and low = 2L - high. Grey 128 at 50 percent
    // gives 191.5 and 64.5, truncated to 191 and 64; grey 200 at 200 percent gives 310 and 90.
    // Pure red first becomes grey 54, below the middle, so high is 54 * 2 = 108 and low is 0.
    const Case cases[] = {
        {0, 100, PLPixel32(255, 255, 255, 0), PLPixel32(255, 255, 255, 255)},
        {0, 100, grey128, PLPixel32(255, 0, 0, 255)},
        {0, 100, PLPixel32(255, 0, 0, 0), PLPixel32(108, 0, 0, 255)},
        {240, 50, grey128, PLPixel32(64, 64, 191, 255)},
        {120, 50, grey128, PLPixel32(64, 191, 64, 255)},
        // Red is 310 before it keeps its low 8 bits.
        {0, 200, PLPixel32(200, 200, 200, 0), PLPixel32(54, 90, 90, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Colorized(c.hue, c.saturation, c.source), c.expected)
            << "hue " << c.hue << ", saturation " << c.saturation;
    }
}

TEST(Colorize, SaturationZeroGivesOpaqueGrey) {
    PLAnyBmp bmp;
    MakeChannelSweep(bmp);
    PLAnyBmp grey;
    // Must run before the tinting, which overwrites the pixels this reference is made from.
    PLFilterGrayscale().FilterInto(bmp, grey);
    PLFilterColorize(77, 0).FilterInPlace(bmp);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint8_t g = grey.Rows()[y][x];
            ASSERT_EQ(Pixel32At(bmp, x, y), PLPixel32(g, g, g, 255)) << x << "," << y;
        }
    }
}

// The table and the on-the-fly grey value give what a separate grey image and HlsToRgb per
// pixel give, for every grey level and a spread of parameters (wrapping ones included).
TEST(Colorize, MatchesGreyImageAndHlsToRgbForEveryPixel) {
    const double params[][2] = {{0, 100}, {240, 50}, {359, 1}, {-500, 80}, {1000, 250},
                                {60, -30}, {180, 0.0005}, {2147483647.0, 2147483647.0}};
    PLAnyBmp source;
    MakeChannelSweep(source);
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(source, grey);
    for (const auto& [hue, saturation] : params) {
        PLAnyBmp bmp;
        // The filter works in place, so each parameter pair needs a fresh copy; the source and its
        // grey image serve them all.
        bmp.CopyFrom(source);
        PLFilterColorize(hue, saturation).FilterInPlace(bmp);
        int mismatches = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const PLPixel24 c = PLFilterColorize::HlsToRgb(hue, grey.Rows()[y][x], saturation);
                if (Pixel32At(bmp, x, y) != PLPixel32(c.r, c.g, c.b, 255)) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "hue " << hue << ", saturation " << saturation;
    }
}

TEST(Colorize, TwentyFourBitPixelsKeepTheirPlaces) {
    // Bytes run blue, green, red. Grey 128 becomes 191, 64, 64, and white stays white because high
    // and low are both 255 at full lightness.
    const uint8_t bgr[] = {128, 128, 128, 255, 255, 255};
    PLAnyBmp bmp;
    bmp.Allocate(2, 1, PLPixelFormat::R8G8B8, bgr);
    PLFilterColorize(240, 50).FilterInPlace(bmp);
    const uint8_t expected[] = {191, 64, 64, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], expected, 6));
}

TEST(Colorize, GreyBitmapIsLeftUnchanged) {
    PLAnyBmp bmp;
    MakeGreyRow(bmp, {0, 128, 255});
    // The same settings turn a 32-bit grey 128 into pure red, but an L8 byte has no room for a
    // colour.
    PLFilterColorize(0, 100).FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::L8);
    const uint8_t expected[] = {0, 128, 255};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], expected, 3));
}

TEST(Colorize, HueToChannelKeepsTheLowEightBits) {
    // v = m1 below 60 degrees' reach: 310 / 255 and -10 / 255 give 310 and -10 before wrapping.
    EXPECT_EQ(PLFilterColorize::HueToChannel(310.0 / 255, 0, 300), 54);
    // Truncation goes toward zero, so the extra 1e-9 keeps the product from ending just short of
    // -10, which would give -9 and the low byte 247.
    EXPECT_EQ(PLFilterColorize::HueToChannel(-10.0 / 255 - 1e-9, 0, 300), 246);
    EXPECT_EQ(PLFilterColorize::HueToChannel(0.5, 1, 120), 255);
    // Each correction of the hue is made at most once.
    EXPECT_EQ(PLFilterColorize::HueToChannel(0, 1, 721), 0);    // 361: from 240 on, m1
    EXPECT_EQ(PLFilterColorize::HueToChannel(0, 1, -361), 252);  // -1: -1/60 * 255 = -4.25
    // -40: (1 + 40/60) * 255 is 424.99999999999994 in doubles: 424 keeps 168.
    EXPECT_EQ(PLFilterColorize::HueToChannel(1, 0, -400), 168);
}

TEST(Colorize, HueToChannelIsDefinedForAnyDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Casting NaN to an integer is undefined in C++, so NaN needs a result of its own: 0, both as
    // a value and as a hue.
    EXPECT_EQ(PLFilterColorize::HueToChannel(nan, nan, 30), 0);
    EXPECT_EQ(PLFilterColorize::HueToChannel(0, 1, nan), 0);
    // Beyond the 32-bit range the truncation stops at the nearest limit.
    EXPECT_EQ(PLFilterColorize::HueToChannel(1e12, 0, 300), 0xFF);   // INT32_MAX
    EXPECT_EQ(PLFilterColorize::HueToChannel(-1e12, 0, 300), 0x00);  // INT32_MIN
    EXPECT_EQ(PLFilterColorize::HueToChannel(inf, 0, 300), 0xFF);
    EXPECT_EQ(PLFilterColorize::HueToChannel(-inf, 0, 300), 0x00);
}

TEST(Colorize, HlsToRgbWithLowSaturationIsGrey) {
    for (int l = 0; l < 256; ++l) {
        // A saturation of 0.05 percent has to count as none. By the formula, l = 128 would have a
        // low value of 127.94, which truncates to 127 and breaks the equality.
        const PLPixel24 c = PLFilterColorize::HlsToRgb(45, l, 0.05);
        ASSERT_EQ(c, PLPixel24(l, l, l)) << l;
    }
}
