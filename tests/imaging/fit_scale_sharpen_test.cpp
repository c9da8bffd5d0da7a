/*
 * Tests the fit and scale filters against the bilinear resize, and the sharpen filter against
 * hand-worked numbers, the exact Gaussian and its own portable kernels. FitSize and ScaleSize are
 * checked as plain arithmetic first; the filters must then give the pixels of
 * PLFilterResizeBilinear at those sizes. For sharpening, the in-place path, the path into a new
 * bitmap and each available kernel set must agree byte for byte. FillRandom supplies repeatable
 * input, ExpectSamePixels compares whole bitmaps, and ErrorCode turns an exception into a number.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "PLAnyBmp.h"
#include "PLFilterFit.h"
#include "PLFilterResizeBilinear.h"
#include "PLFilterSharpen.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "row_blocks_bmp.h"

namespace {

void FillRandom(PLBmp& bmp, unsigned seed) {
    // The standard fixes the sequence of mt19937, so one seed gives the same picture on every
    // platform.
    std::mt19937 rng(seed);
    // Row padding is left unfilled here and ignored in ExpectSamePixels, because it may differ
    // between bitmap classes.
    const size_t bytes = PLUnpaddedRowBytes(bmp.Width(), bmp.BitsPerPixel());
    for (int y = 0; y < bmp.Height(); ++y) {
        for (size_t i = 0; i < bytes; ++i) bmp.Rows()[y][i] = static_cast<uint8_t>(rng());
    }
}

void ExpectSamePixels(const PLBmpBase& a, const PLBmpBase& b) {
    // Sizes and format are compared first, and a failed ASSERT returns at once, so memcmp and the
    // palette loop do not run over bitmaps of different shape.
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.Format(), b.Format());
    const size_t bytes = PLUnpaddedRowBytes(a.Width(), a.BitsPerPixel());
    for (int y = 0; y < a.Height(); ++y) {
        ASSERT_EQ(0, std::memcmp(a.Rows()[y], b.Rows()[y], bytes)) << "row " << y;
    }
    for (int i = 0; i < a.PaletteEntries(); ++i) {
        ASSERT_EQ(a.Palette()[i], b.Palette()[i]) << "palette entry " << i;
    }
}

int ErrorCode(const PLFilter& filter, const PLBmpBase& source) {
    PLAnyBmp target;
    try {
        filter.FilterInto(source, target);
    } catch (const PLTextException& e) {
        return e.Code();
    }
    // -1 means that nothing was thrown. Exceptions of other types pass through and fail the test.
    return -1;
}

// One 32-bit image whose blue channel holds `values` row by row, green their inverse, red a
// constant and alpha a pattern of its own.
void MakeChannels(PLBmp& bmp, const std::vector<std::vector<int>>& values) {
    const int height = static_cast<int>(values.size());
    // The list needs at least one row, and all rows must be as long as the first.
    const int width = static_cast<int>(values[0].size());
    bmp.Allocate(width, height, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<uint8_t>(values[y][x]);
            const PLPixel32 p(77, static_cast<uint8_t>(255 - v), v,
                              static_cast<uint8_t>(50 * x + y));
            std::memcpy(bmp.Rows()[y] + 4 * x, &p, 4);
        }
    }
}

// The channel number is a byte offset within a 32-bit pixel: 0 blue, 1 green, 2 red, 3 alpha.
std::vector<std::vector<int>> Channel(const PLBmpBase& bmp, int channel) {
    std::vector<std::vector<int>> values(bmp.Height(), std::vector<int>(bmp.Width()));
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) values[y][x] = bmp.Rows()[y][4 * x + channel];
    }
    return values;
}

TEST(FitScale, ResultSizes) {
    // The sides are 64-bit because a product of two near INT_MAX is just under 2^62. An ordinary
    // case: 300 x 400 into 160 x 120 is bound by its height, so the width is 300 * 120 / 400 = 90.
    const struct {
        int64_t width, height, boxWidth, boxHeight;
        PLSize64 fit;
    } fits[] = {
        {400, 300, 160, 120, {160, 120}},    // exact shape: the width binds
        {300, 400, 160, 120, {90, 120}},     // portrait: the height binds
        {4000, 3001, 160, 120, {160, 120}},  // 120.04 rounds down
        {3, 2, 3, 10, {3, 2}},               // 1.5 rounds up
        {10000, 1, 160, 120, {160, 1}},      // never below 1
        {1, 10000, 160, 120, {1, 120}},
        {40, 30, 1600, 1600, {1600, 1200}},  // enlarges
        // Products beyond 32 bits.
        {INT_MAX, INT_MAX, INT_MAX, 1, {1, 1}},
        {INT_MAX, 1, INT_MAX, INT_MAX, {INT_MAX, 1}},
        {INT_MAX, INT_MAX - 1, INT_MAX - 1, INT_MAX, {INT_MAX - 1, INT_MAX - 2}},
    };
    for (const auto& c : fits) {
        const PLSize64 size = PLFilterFit::FitSize(c.width, c.height, c.boxWidth, c.boxHeight);
        EXPECT_EQ(size, c.fit) << c.width << " x " << c.height << " into " << c.boxWidth << " x "
                               << c.boxHeight << ": " << size.width << " x " << size.height;
    }
    const struct {
        int64_t width, height, percent;
        PLSize64 scaled;
    } scales[] = {
        {400, 300, 50, {200, 150}},
        {15, 25, 10, {2, 3}},  // 1.5 and 2.5 round up
        {14, 24, 10, {1, 2}},
        {3, 2, 1, {1, 1}},  // never below 1
        {400, 300, 10000, {40000, 30000}},
        {INT_MAX, 1, 10000, {int64_t{INT_MAX} * 100, 100}},
    };
    for (const auto& c : scales) {
        // The result is 64-bit and may exceed what an int holds. ScaleSize just computes it;
        // refusing such a size is left to the filter.
        const PLSize64 size = PLFilterScale::ScaleSize(c.width, c.height, c.percent);
        EXPECT_EQ(size, c.scaled) << c.width << " x " << c.height << " at " << c.percent << " %";
    }
}

// Both give exactly the resize's pixels at the size they compute, in every depth the resize
// treats differently, whether applied into a new bitmap or in place.
TEST(FitScale, PixelsAreTheResizesAtTheComputedSize) {
    const PLPixelFormat* formats[] = {&PLPixelFormat::A8R8G8B8, &PLPixelFormat::R8G8B8,
                                      &PLPixelFormat::L8, &PLPixelFormat::I8, &PLPixelFormat::L1};
    // From 37 x 23 these boxes give 16 x 10, 32 x 20, 5 x 3 and 1 x 1. In the last one the height
    // of 0.62 rounds to 1.
    const PLFilterFit fits[] = {{16, 16}, {100, 20}, {5, 50}, {1, 1}};
    // These give 12 x 8, 93 x 58 and 1 x 1, so shrinking, enlarging and the lower limit all occur.
    const PLFilterScale scales[] = {PLFilterScale(33), PLFilterScale(250), PLFilterScale(1)};
    for (const PLPixelFormat* format : formats) {
        RowBlocksBmp source;
        source.Allocate(37, 23, *format);
        FillRandom(source, 11);
        // The expected picture comes from the resize itself at the size worked out beforehand, so
        // a filter that computes another size fails on the dimensions before any pixel is
        // compared.
        const auto check = [&](const PLFilter& filter, PLSize64 size) {
            SCOPED_TRACE(format->GetName() + " to " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            PLAnyBmp expected;
            PLFilterResizeBilinear(static_cast<int>(size.width), static_cast<int>(size.height))
                .FilterInto(source, expected);
            RowBlocksBmp into;
            filter.FilterInto(source, into);
            ExpectSamePixels(into, expected);
            PLWinBmp inPlace;
            inPlace.CopyFrom(source);
            filter.FilterInPlace(inPlace);
            ExpectSamePixels(inPlace, expected);
        };
        for (const PLFilterFit& fit : fits) {
            check(fit, PLFilterFit::FitSize(37, 23, fit.GetBoxWidth(), fit.GetBoxHeight()));
        }
        for (const PLFilterScale& scale : scales) {
            check(scale, PLFilterScale::ScaleSize(37, 23, scale.GetPercent()));
        }
    }
}

TEST(FitScale, BadValuesFailLikeTheResizesBadSizes) {
    PLAnyBmp small;
    small.Allocate(3, 2, PLPixelFormat::A8R8G8B8);
    PLAnyBmp empty;
    empty.Allocate(0, 3, PLPixelFormat::A8R8G8B8);
    for (const PLFilterFit& fit : {PLFilterFit(0, 5), PLFilterFit(5, -1)}) {
        // The filter is constructed outside ErrorCode's try block, so bad values must be accepted
        // there and reported when the filter runs.
        EXPECT_EQ(ErrorCode(fit, small), PL_ERR_FORMAT_UNKNOWN);
    }
    // 10001 is one above the largest percentage; 10000 itself is valid, as the photo below shows
    // by failing with a different code.
    for (int percent : {0, -1, 10001}) {
        EXPECT_EQ(ErrorCode(PLFilterScale(percent), small), PL_ERR_FORMAT_UNKNOWN) << percent;
    }
    // A source without width has no shape to keep, so it is an error and not an empty result.
    EXPECT_EQ(ErrorCode(PLFilterFit(5, 5), empty), PL_ERR_FORMAT_UNKNOWN);
    EXPECT_EQ(ErrorCode(PLFilterScale(50), empty), PL_ERR_FORMAT_UNKNOWN);

    // The box is valid, but the result of 100000 x 66667 pixels at four bytes each needs over 26
    // GB, so the code is the one for memory and not the one for bad values.
    EXPECT_EQ(ErrorCode(PLFilterFit(100000, 100000), small), PL_ERR_NO_MEMORY);
    PLAnyBmp photo;
    photo.Allocate(600, 400, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(ErrorCode(PLFilterScale(10000), photo), PL_ERR_NO_MEMORY);
    // A width no int holds: refused before any pixel is read.
    uint8_t pixel[4] = {};
    uint8_t* rows[] = {pixel};
    // The view claims INT_MAX pixels but has storage for one. At 200 % the width is 4294967294,
    // which would turn into -2 if it were narrowed to int before the check.
    const PLBmpBase wide(PLBmpInfo({INT_MAX, 1}, {0, 0}, PLPixelFormat::A8R8G8B8), rows, nullptr);
    EXPECT_EQ(ErrorCode(PLFilterScale(200), wide), PL_ERR_NO_MEMORY);
}

// Each weight lies within one unit of the exact Gaussian's share of 2^14, and they add up to
// exactly 2^14, over the whole range of radii.
TEST(Sharpen, KernelWeightsFollowTheGaussian) {
    // The list starts at the centre and gives one side, as the other mirrors it: 12888 + 2 * (1744
    // + 4) = 16384.
    EXPECT_EQ(PLFilterSharpen::KernelWeights(0.5), (std::vector<uint32_t>{12888, 1744, 4}));
    EXPECT_EQ(PLFilterSharpen::KernelWeights(0.8), (std::vector<uint32_t>{8170, 3741, 359, 7}));
    EXPECT_EQ(PLFilterSharpen::KernelWeights(2),
              (std::vector<uint32_t>{3272, 2887, 1984, 1062, 443, 144, 36}));
    // At radius 0.1 the neighbour's share is about e^-50 and rounds to zero. Zero weights at the
    // end are dropped, so the centre alone remains.
    EXPECT_EQ(PLFilterSharpen::KernelWeights(0.1), (std::vector<uint32_t>{16384}));
    // Growing by 7 % per step spreads about a hundred radii evenly over three powers of ten.
    for (double radius = 0.1; radius <= 100; radius *= 1.07) {
        SCOPED_TRACE(radius);
        const std::vector<uint32_t> q = PLFilterSharpen::KernelWeights(radius);
        ASSERT_LE(q.size(), static_cast<size_t>(std::ceil(3 * radius)) + 1);
        const int reach = static_cast<int>(std::ceil(3 * radius));
        double total = 0;
        // The total runs over both sides, since an entry's share is of the whole kernel and not of
        // the stored half.
        for (int i = -reach; i <= reach; ++i)
            total += std::exp(-double(i) * i / (2 * radius * radius));
        uint32_t sum = q[0];
        for (size_t i = 0; i < q.size(); ++i) {
            const double exact = 16384 * std::exp(-double(i) * i / (2 * radius * radius)) / total;
            EXPECT_LE(std::abs(q[i] - exact), 1.0) << "weight " << i;
            if (i > 0) sum += 2 * q[i];
        }
        // A trailing zero would cost a multiplication per pixel and change nothing.
        EXPECT_GT(q.back(), 0u);
        EXPECT_EQ(sum, 16384u);
    }
}

// The README's rules worked by hand: weights (8170, 3741, 359, 7) for radius 0.8, amount
// 80 % = 410 / 512.
TEST(Sharpen, WorkedExample) {
    PLAnyBmp bmp;
    MakeChannels(bmp, {{20, 40, 60, 80, 100}, {30, 90, 150, 90, 30}, {200, 180, 160, 140, 120}});
    // The bitmap is sharpened in place next, so the kernel sets need this copy as their input.
    PLAnyBmp original;
    original.CopyFrom(bmp);
    PLFilterSharpen(80, 0.8).FilterInPlace(bmp);
    for (const PLSharpenKernels kernels : PLSharpenKernelsAvailable()) {
        PLAnyBmp with;
        PLFilterSharpen(80, 0.8).FilterIntoWith(kernels, original, with);
        ExpectSamePixels(with, bmp);
    }
    // For the middle value 150, the row blur with repeated edge pixels gives about 117.2, and the
    // column blur with 60 above and 160 below gives about 113.6. The result is 150 + (150 - 113.6)
    // * 410 / 512, about 179.1, stored as 179.
    EXPECT_EQ(Channel(bmp, 0),
              (std::vector<std::vector<int>>{
                  {9, 28, 48, 78, 113}, {0, 83, 179, 83, 0}, {234, 199, 170, 150, 131}}));
    // Green starts as 255 minus blue and ends that way as well: 76 is 255 - 179. Rounding and
    // clamping therefore work alike in both directions.
    EXPECT_EQ(Channel(bmp, 1),
              (std::vector<std::vector<int>>{
                  {246, 227, 207, 177, 142}, {255, 172, 76, 172, 255}, {21, 56, 85, 105, 124}}));
    EXPECT_EQ(Channel(bmp, 2), Channel(original, 2));  // flat
    EXPECT_EQ(Channel(bmp, 3), Channel(original, 3));  // alpha
}

// Nothing changes with amount 0, on a flat picture, or where the blur is nil.
TEST(Sharpen, KeepsWhatHasNothingToSharpen) {
    const struct {
        double amount, radius;
        bool flat;
    } cases[] = {{0, 2, false},    {0, 100, false},   {500, 2, true},
                 {500, 100, true}, {500, 0.1, false}, {123.4, 0.3, true}};
    for (const auto& c : cases) {
        for (const PLPixelFormat* format : {&PLPixelFormat::A8R8G8B8, &PLPixelFormat::R8G8B8}) {
            SCOPED_TRACE(std::to_string(c.amount) + " % radius " + std::to_string(c.radius) + " " +
                         format->GetName());
            RowBlocksBmp bmp;
            bmp.Allocate(19, 11, *format);
            FillRandom(bmp, 7);
            if (c.flat) {
                for (int y = 0; y < bmp.Height(); ++y) {
                    for (int x = 0; x < bmp.Width() * bmp.BitsPerPixel() / 8; ++x) {
                        // Each pixel gets the bytes of the first one. The first pixel is copied
                        // onto itself, so the pattern stays intact while row 0 is overwritten.
                        bmp.Rows()[y][x] = bmp.Rows()[0][x % (bmp.BitsPerPixel() / 8)];
                    }
                }
            }
            PLAnyBmp original;
            original.CopyFrom(bmp);
            PLFilterSharpen(c.amount, c.radius).FilterInPlace(bmp);
            ExpectSamePixels(bmp, original);
        }
    }
}

// Across a vertical edge both sides move apart, more with a larger amount; far from it nothing
// changes, and results clamp instead of wrapping.
TEST(Sharpen, AnEdgeGainsContrast) {
    const std::vector<int> row = {100, 100, 100, 100, 100, 150, 150, 150, 150, 150};
    int lastDark = 100;
    int lastLight = 150;
    for (double amount : {20.0, 100.0, 300.0}) {
        PLAnyBmp bmp;
        // Three equal rows make the vertical blur neutral, so the changes come from the horizontal
        // one.
        MakeChannels(bmp, {row, row, row});
        PLFilterSharpen(amount, 1).FilterInPlace(bmp);
        for (const auto& r : Channel(bmp, 0)) {
            // The comparisons are strict, so clamping must not set in. At 300 % the overshoot is
            // about 45, giving roughly 55 and 195.
            EXPECT_LT(r[4], lastDark) << amount;
            EXPECT_GT(r[5], lastLight) << amount;
            // Radius 1 reaches three pixels, while the ends lie five pixels from the other side of
            // the edge.
            EXPECT_EQ(r[0], 100);
            EXPECT_EQ(r[9], 150);
        }
        lastDark = Channel(bmp, 0)[1][4];
        lastLight = Channel(bmp, 0)[1][5];
    }
    const std::vector<int> hard = {0, 0, 0, 255, 255, 255};
    PLAnyBmp bmp;
    MakeChannels(bmp, {hard});
    PLFilterSharpen(500, 2).FilterInPlace(bmp);
    // The values are already 0 and 255, so the overshoot has nowhere to go; wrapping would turn
    // dark pixels light and light ones dark.
    EXPECT_EQ(Channel(bmp, 0), (std::vector<std::vector<int>>{hard}));
}

// In place (with its ring of original rows) and into a new bitmap give the same bytes, for
// images smaller than the kernel too; other depths are sharpened as their 32-bit copy.
TEST(Sharpen, InPlaceEqualsIntoAtEverySize) {
    // Radius 1.7 reaches 6 pixels to either side, 13 in all, more than several of the sizes below.
    const PLFilterSharpen sharpen(150, 1.7);
    for (const auto& [width, height] :
         {std::pair{1, 1}, {1, 9}, {9, 1}, {3, 40}, {40, 3}, {31, 17}}) {
        for (const PLPixelFormat* format :
             {&PLPixelFormat::A8R8G8B8, &PLPixelFormat::R8G8B8, &PLPixelFormat::L8}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " +
                         format->GetName());
            RowBlocksBmp source;
            source.Allocate(width, height, *format);
            FillRandom(source, width * 100 + height);
            RowBlocksBmp into;
            sharpen.FilterInto(source, into);
            RowBlocksBmp inPlace;
            inPlace.CopyFrom(source);
            sharpen.FilterInPlace(inPlace);
            ExpectSamePixels(inPlace, into);

            // Comparing addresses is enough to recognise the format, because the loop runs over
            // pointers to the same static objects.
            if (format == &PLPixelFormat::L8) {
                PLAnyBmp converted;
                converted.CopyFrom(source, PLPixelFormat::A8R8G8B8);
                sharpen.FilterInPlace(converted);
                ExpectSamePixels(into, converted);
            } else {
                EXPECT_EQ(into.Format(), *format);
            }
        }
    }
}

// The vector kernels do whole vectors and leave the rest of a row to the portable ones: at every
// width, and with kernels wider than the picture, all give the portable kernels' bytes.
TEST(Sharpen, EveryKernelSetGivesTheSameBytes) {
    const auto available = PLSharpenKernelsAvailable();
    for (const int width : {1, 3, 4, 7, 8, 9, 16, 33, 67}) {
        for (const PLPixelFormat* format : {&PLPixelFormat::A8R8G8B8, &PLPixelFormat::R8G8B8}) {
            for (const auto& [amount, radius] :
                 {std::pair{37.0, 0.5}, std::pair{500.0, 2.0}, std::pair{120.0, 7.3}}) {
                SCOPED_TRACE(std::to_string(width) + " " + format->GetName() + " " +
                             std::to_string(amount) + " " + std::to_string(radius));
                RowBlocksBmp source;
                source.Allocate(width, 6, *format);
                FillRandom(source, width);
                const PLFilterSharpen sharpen(amount, radius);
                RowBlocksBmp portable;
                // The portable result is the reference, so it is made once per picture, before the
                // loop over the sets.
                sharpen.FilterIntoWith(PLSharpenKernels::Portable, source, portable);
                for (const PLSharpenKernels kernels : available) {
                    RowBlocksBmp with;
                    sharpen.FilterIntoWith(kernels, source, with);
                    ExpectSamePixels(with, portable);
                }
            }
        }
    }
}

TEST(Sharpen, ValuesOutOfRangeFailWithCodeTwo) {
    PLAnyBmp small;
    small.Allocate(3, 2, PLPixelFormat::A8R8G8B8);
    // Most of these lie just outside the limits of 0 to 500 % and radius 0.1 to 100. NaN needs its
    // own case because it compares false with both limits, so a check that looks for values too
    // small or too large would let it through.
    const std::pair<double, double> bad[] = {{-0.001, 1},   {500.001, 1},   {50, 0.0999},
                                             {50, 100.001}, {50, INFINITY}, {NAN, 1}};
    for (const auto& [amount, radius] : bad) {
        EXPECT_EQ(ErrorCode(PLFilterSharpen(amount, radius), small), PL_ERR_FORMAT_UNKNOWN)
            << amount << " " << radius;
    }
}

}  // namespace
