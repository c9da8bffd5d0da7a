/*
 * Checks image scaling in two passes, first along the rows and then down the columns, and the
 * resize filter on top of it. The lower tests fix the integer weights for known sizes, then scale
 * rows worked out by hand, then compare the scaler with a slow reference that applies the same
 * weights in the plainest way. The filter tests cover pixel formats, resolution, unchanged sizes
 * and refused sizes. One kernel object serves the weight lists and the direct scaler calls, so
 * both sides of a comparison start from the same weights.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "C2PassScale.h"
#include "PLAnyBmp.h"
#include "PLBilinearContribDef.h"
#include "PLFilterResizeBilinear.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "row_blocks_bmp.h"

namespace {

const PLBilinearContribDef kKernel(0.64);

// The scale is below 1 when shrinking. The cast has to come before the division: 2 / 4 in integers
// would be 0 instead of 0.5.
PLContribList Weights(int newSize, int srcSize) {
    return C2PassScale<CDataRGBA_UBYTE>(kKernel).BuildWeights(
        newSize, srcSize, static_cast<double>(newSize) / srcSize);
}

// The window of output i as its weights from Left(i) to Right(i).
std::vector<int> Window(const PLContribList& list, int i) {
    std::vector<int> w;
    // Right(i) is part of the window, so zero weights at its edges show up in the result too.
    for (int j = list.Left(i); j <= list.Right(i); ++j) w.push_back(list.Weight(i, j));
    return w;
}

// Scales one row of single-channel values with the channel count of DataClass: the values go
// into channel `channel` of every pixel, the other channels hold constants that must survive.
template <class DataClass>
std::vector<int> ScaleRow(const std::vector<int>& values, int newSize, int channel, bool vertical) {
    // Bytes per pixel, since each channel is one byte. It turns pixel positions into byte offsets
    // below.
    constexpr int kC = DataClass::kChannels;
    const int n = static_cast<int>(values.size());
    // Horizontal: one row of n pixels. Vertical: n rows of one pixel.
    const int srcW = vertical ? 1 : n;
    const int srcH = vertical ? n : 1;
    std::vector<std::vector<uint8_t>> src(srcH, std::vector<uint8_t>(srcW * kC));
    for (int k = 0; k < n; ++k) {
        // A vertical run has a single pixel in each row, so value k is found in row k; a
        // horizontal run finds it k pixels into the one row.
        uint8_t* p = vertical ? src[k].data() : src[0].data() + k * kC;
        // The other channels get 1, 41, 81 or 121 by position. The weights add up to 256, so a
        // constant v comes back as (256 * v + 128) / 256 = v, and a different value means that
        // channels were mixed.
        for (int c = 0; c < kC; ++c)
            p[c] = static_cast<uint8_t>(c == channel ? values[k] : 40 * c + 1);
    }
    const int dstW = vertical ? 1 : newSize;
    const int dstH = vertical ? newSize : 1;
    std::vector<std::vector<uint8_t>> dst(dstH, std::vector<uint8_t>(dstW * kC));
    std::vector<const uint8_t*> srcRows;
    for (auto& r : src) srcRows.push_back(r.data());
    std::vector<uint8_t*> dstRows;
    for (auto& r : dst) dstRows.push_back(r.data());
    // The scaler takes tables of row pointers, so the rows need not lie next to each other in
    // memory. The vectors must not be resized once their pointers are in the tables.
    C2PassScale<DataClass>(kKernel).ScaleImage(srcRows.data(), srcW, srcH, dstRows.data(), dstW,
                                               dstH);
    std::vector<int> out;
    for (int k = 0; k < newSize; ++k) {
        const uint8_t* p = vertical ? dst[k].data() : dst[0].data() + k * kC;
        for (int c = 0; c < kC; ++c) {
            if (c != channel) {
                EXPECT_EQ(p[c], 40 * c + 1) << "channel " << c << " changed";
            }
        }
        out.push_back(p[channel]);
    }
    return out;
}

// A fixed seed gives the same bytes on each run. Just the unpadded bytes of a row are written,
// which also suits RowBlocksBmp, whose rows end exactly there.
void FillRandom(PLBmp& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    const size_t bytes = PLUnpaddedRowBytes(bmp.Width(), bmp.BitsPerPixel());
    for (int y = 0; y < bmp.Height(); ++y) {
        for (size_t i = 0; i < bytes; ++i) bmp.Rows()[y][i] = static_cast<uint8_t>(rng());
    }
}

// Leaves row padding out of the comparison, as it is not part of the picture. A failed ASSERT ends
// this helper but not the test that called it, so code after the call still runs.
void ExpectSamePixels(const PLBmpBase& a, const PLBmpBase& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.Format(), b.Format());
    const size_t bytes = PLUnpaddedRowBytes(a.Width(), a.BitsPerPixel());
    for (int y = 0; y < a.Height(); ++y) {
        ASSERT_EQ(0, std::memcmp(a.Rows()[y], b.Rows()[y], bytes)) << "row " << y;
    }
}

// Gives the code of the PLTextException, or -1 if the filter succeeds. Other exception types pass
// through to the test framework.
int ErrorCode(const PLFilter& filter, PLBmp& bmp) {
    try {
        filter.FilterInPlace(bmp);
    } catch (const PLTextException& e) {
        return e.Code();
    }
    return -1;
}

}  // namespace

TEST(TwoPassScale, WeightsOfTheWorkedExamples) {
    // Weights are in units of 1/256. {198, 57, 1} and {0, 57, 199} both add up to 256 but are not
    // mirror images, so the side that receives an odd unit is fixed here as well.
    const struct {
        int newSize, srcSize, output, left, right;
        std::vector<int> weights;
    } cases[] = {
        {2, 4, 0, 0, 2, {128, 128, 0}},
        {2, 4, 1, 1, 3, {0, 128, 128}},
        {2, 3, 0, 0, 2, {198, 57, 1}},
        {2, 3, 1, 0, 2, {0, 57, 199}},
        {1, 3, 0, 0, 2, {62, 130, 64}},
        // Same size: each output takes itself; the window is cut at the edges.
        {5, 5, 0, 0, 1, {256, 0}},
        {5, 5, 2, 1, 3, {0, 256, 0}},
        {5, 5, 4, 3, 4, {0, 256}},
    };
    for (const auto& c : cases) {
        const PLContribList list = Weights(c.newSize, c.srcSize);
        EXPECT_EQ(list.Left(c.output), c.left) << c.srcSize << " -> " << c.newSize;
        EXPECT_EQ(list.Right(c.output), c.right) << c.srcSize << " -> " << c.newSize;
        EXPECT_EQ(Window(list, c.output), c.weights) << c.srcSize << " -> " << c.newSize;
    }
}

TEST(TwoPassScale, WeightsAddUpTo256AndTheWindowRuleHolds) {
    for (int srcSize : {1, 2, 3, 7, 64, 1000}) {
        for (int newSize : {1, 2, 3, 5, 17, 640, 2500}) {
            const PLContribList list = Weights(newSize, srcSize);
            for (int i = 0; i < newSize; ++i) {
                int sum = 0;
                for (int w : Window(list, i)) {
                    ASSERT_GE(w, 0);
                    sum += w;
                }
                // An exact 256 keeps flat areas at their colour and bounds the result: 256 * 255 +
                // 128 = 65408, and 65408 / 256 is 255, so a byte cannot overflow.
                ASSERT_EQ(sum, 256) << srcSize << " -> " << newSize << " at " << i;
                // Both ends belong to the window, hence the + 1. The two checks after this keep
                // the window inside the source, so the passes cannot read beyond the image.
                ASSERT_LE(list.Right(i) - list.Left(i) + 1, list.WindowSize());
                ASSERT_GE(list.Left(i), 0);
                ASSERT_LT(list.Right(i), srcSize);
            }
        }
    }
}

TEST(TwoPassScale, RowsOfTheWorkedExamplesInBothPassesAndEveryChannel) {
    // Each value is (sum of weight * source + 128) / 256. For {0, 100, 200, 255} to 2 the outputs
    // are (128 * 100 + 128) / 256 = 50 and (128 * 200 + 128 * 255 + 128) / 256 = 228. For {0, 255,
    // 0} to 1 it is (130 * 255 + 128) / 256 = 129.99, cut to 129.
    const struct {
        std::vector<int> row;
        int newSize;
        std::vector<int> expected;
    } cases[] = {
        {{0, 100, 200, 255}, 2, {50, 228}},
        {{0, 255}, 4, {0, 0, 255, 255}},
        {{0, 255}, 3, {0, 128, 255}},
        {{10, 20, 30}, 2, {12, 28}},
        {{0, 255, 0}, 1, {129}},
        {{7, 99, 250, 3, 0}, 5, {7, 99, 250, 3, 0}},
    };
    for (const auto& c : cases) {
        for (bool vertical : {false, true}) {
            const std::string where = vertical ? "vertical" : "horizontal";
            for (int channel = 0; channel < 4; ++channel) {
                EXPECT_EQ(ScaleRow<CDataRGBA_UBYTE>(c.row, c.newSize, channel, vertical),
                          c.expected)
                    << where << " RGBA channel " << channel;
            }
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_EQ(ScaleRow<CDataRGB_UBYTE>(c.row, c.newSize, channel, vertical), c.expected)
                    << where << " RGB channel " << channel;
            }
            EXPECT_EQ(ScaleRow<CDataL_UBYTE>(c.row, c.newSize, 0, vertical), c.expected) << where;
        }
    }
}

// The plain definition: every output byte from the full windows of both lists, the horizontal
// pass first and the vertical pass column by column.
template <class DataClass>
void ExpectMatchesThePlainDefinition(int srcW, int srcH, int newW, int newH, unsigned seed) {
    constexpr int kC = DataClass::kChannels;
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> src(srcH, std::vector<uint8_t>(srcW * kC));
    for (auto& row : src) {
        for (auto& v : row) v = static_cast<uint8_t>(rng());
    }
    const PLContribList h = Weights(newW, srcW);
    const PLContribList v = Weights(newH, srcH);
    // The intermediate image has the new width but still the source height. Its values are rounded
    // to bytes, so doing the vertical pass first could give other results.
    std::vector<std::vector<uint8_t>> temp(srcH, std::vector<uint8_t>(newW * kC));
    for (int y = 0; y < srcH; ++y) {
        for (int i = 0; i < newW; ++i) {
            for (int c = 0; c < kC; ++c) {
                int sum = 0;
                for (int j = h.Left(i); j <= h.Right(i); ++j)
                    sum += h.Weight(i, j) * src[y][j * kC + c];
                // Adding 128 before dividing by 256 rounds to the nearest integer, with halves
                // going up.
                temp[y][i * kC + c] = static_cast<uint8_t>((sum + 128) / 256);
            }
        }
    }
    std::vector<std::vector<uint8_t>> expected(newH, std::vector<uint8_t>(newW * kC));
    // x counts bytes, not pixels: a column pass combines bytes at the same offset, so it need not
    // know about channels.
    for (int x = 0; x < newW * kC; ++x) {
        for (int i = 0; i < newH; ++i) {
            int sum = 0;
            for (int j = v.Left(i); j <= v.Right(i); ++j) sum += v.Weight(i, j) * temp[j][x];
            expected[i][x] = static_cast<uint8_t>((sum + 128) / 256);
        }
    }

    std::vector<std::vector<uint8_t>> dst(newH, std::vector<uint8_t>(newW * kC));
    std::vector<const uint8_t*> srcRows;
    for (auto& r : src) srcRows.push_back(r.data());
    std::vector<uint8_t*> dstRows;
    for (auto& r : dst) dstRows.push_back(r.data());
    C2PassScale<DataClass>(kKernel).ScaleImage(srcRows.data(), srcW, srcH, dstRows.data(), newW,
                                               newH);
    for (int y = 0; y < newH; ++y) {
        ASSERT_EQ(dst[y], expected[y]) << srcW << "x" << srcH << " -> " << newW << "x" << newH
                                       << " row " << y << " channels " << kC;
    }
}

TEST(TwoPassScale, FastPassesMatchThePlainDefinition) {
    // Shrinking, enlarging, mixed, and rows longer than one vertical-pass chunk.
    // Shrinking, enlarging, mixed, one pass an identity, rows longer than one vertical-pass
    // chunk, and a window of 700 rows.
    const int sizes[][4] = {{37, 23, 61, 11}, {61, 11, 37, 23}, {9, 40, 9, 13}, {20, 6, 7, 6},
                            {800, 5, 799, 9}, {3, 700, 1, 1},   {1, 1, 5, 3}};
    // Raised before each call, so each comparison gets different bytes that are still the same
    // from run to run.
    unsigned seed = 10;
    for (const auto& s : sizes) {
        ExpectMatchesThePlainDefinition<CDataRGBA_UBYTE>(s[0], s[1], s[2], s[3], ++seed);
        ExpectMatchesThePlainDefinition<CDataRGB_UBYTE>(s[0], s[1], s[2], s[3], ++seed);
        ExpectMatchesThePlainDefinition<CDataL_UBYTE>(s[0], s[1], s[2], s[3], ++seed);
    }
    // Every pair of small heights: the ring of intermediate rows must hold each window.
    for (int srcH = 1; srcH <= 12; ++srcH) {
        for (int newH = 1; newH <= 12; ++newH) {
            // 3 to 4 pixels keeps the horizontal pass at work while the heights go through their
            // 144 pairs.
            ExpectMatchesThePlainDefinition<CDataRGBA_UBYTE>(3, srcH, 4, newH, ++seed);
        }
    }
}

TEST(TwoPassScale, ShrinkingFarKeepsTheAverageInsteadOfTurningBlack) {
    // Beyond about 160 times every truncated weight is 0; the result must still be the
    // image's colour, not black.
    PLAnyBmp white;
    // 1000 to 2 is a reduction of 500 times, well beyond the limit named above.
    white.Allocate(1000, 3, PLPixelFormat::A8R8G8B8);
    std::memset(white.Rows()[0], 255, 1000 * 4);
    std::memset(white.Rows()[1], 255, 1000 * 4);
    std::memset(white.Rows()[2], 255, 1000 * 4);
    PLFilterResizeBilinear(2, 1).FilterInPlace(white);
    // The image is now 2 x 1, so these 8 bytes are its two pixels with four channels each.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(white.Rows()[0][i], 255);

    // Every weight of such a window is 0 or more and they add up to 256, spread evenly.
    const PLContribList list = Weights(1, 2000);
    // 256 units spread over a window much wider than 256 pixels leave many weights at 0. The limit
    // of 2 means that at least 128 pixels take part, so the total cannot be piled onto one of
    // them.
    int sum = 0;
    int largest = 0;
    for (int w : Window(list, 0)) {
        sum += w;
        largest = std::max(largest, w);
    }
    EXPECT_EQ(sum, 256);
    EXPECT_LE(largest, 2);
}

TEST(ResizeBilinear, ScalesAlphaLikeTheColourAndKeepsFormatAndResolution) {
    PLAnyBmp bmp;
    bmp.Allocate(2, 1, PLPixelFormat::A8R8G8B8, nullptr, 0, {96, 48});
    reinterpret_cast<PLPixel32*>(bmp.Rows()[0])[0] = PLPixel32(0, 10, 255, 0);
    reinterpret_cast<PLPixel32*>(bmp.Rows()[0])[1] = PLPixel32(255, 10, 0, 255);
    PLWinBmp win(bmp);
    PLFilterResizeBilinear(3, 2).FilterInPlace(win);
    EXPECT_EQ(win.Width(), 3);
    EXPECT_EQ(win.Height(), 2);
    EXPECT_EQ(win.Format(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(win.Resolution(), (PLPoint{96, 48}));
    for (int y = 0; y < 2; ++y) {
        const auto* p = reinterpret_cast<const PLPixel32*>(win.Rows()[y]);
        EXPECT_EQ(p[0], PLPixel32(0, 10, 255, 0));
        // Halfway between 0 and 255 the result is (128 * 255 + 128) / 256 = 128, and alpha follows
        // the same sum as the colours. Green is 10 on both sides and stays 10. Both rows match
        // because the source has just one.
        EXPECT_EQ(p[1], PLPixel32(128, 10, 128, 128));
        EXPECT_EQ(p[2], PLPixel32(255, 10, 0, 255));
    }
}

TEST(ResizeBilinear, SameSizeReturnsTheImageUnchanged) {
    for (const PLPixelFormat* format : {&PLPixelFormat::A8R8G8B8, &PLPixelFormat::R8G8B8}) {
        PLAnyBmp source;
        source.Allocate(13, 7, *format);
        FillRandom(source, 3);
        PLAnyBmp target;
        // At equal size each output has weight 256 on its own pixel and 0 elsewhere, so even
        // random bytes must come back exactly.
        PLFilterResizeBilinear(13, 7).FilterInto(source, target);
        ExpectSamePixels(target, source);
    }
}

TEST(ResizeBilinear, OtherDepthsGiveWhatScalingTheirThirtyTwoBitCopyGives) {
    // Grey "L8" (what grayscale leaves) keeps its one byte per pixel; every other depth is
    // scaled as "A8R8G8B8". Either way the 32-bit picture equals converting first.
    const struct {
        const PLPixelFormat* format;
        bool customPalette;
        const PLPixelFormat* resultFormat;
    } cases[] = {
        {&PLPixelFormat::L8, false, &PLPixelFormat::L8},
        {&PLPixelFormat::I8, true, &PLPixelFormat::A8R8G8B8},
        {&PLPixelFormat::L1, false, &PLPixelFormat::A8R8G8B8},
        {&PLPixelFormat::R5G6B5, false, &PLPixelFormat::A8R8G8B8},
        {&PLPixelFormat::R16G16B16, false, &PLPixelFormat::A8R8G8B8},
    };
    const PLFilterResizeBilinear resize(10, 9);
    for (const auto& c : cases) {
        RowBlocksBmp source;
        source.Allocate(17, 5, *c.format);
        FillRandom(source, 4);
        if (c.customPalette) {
            // Eight-bit indices can reach 255, and the random fill may use any of them, so the
            // palette needs 256 entries.
            std::vector<PLPixel32> entries(256);
            for (int i = 0; i < 256; ++i) entries[i] = PLPixel32(i, 255 - i, i / 2, 255);
            source.AssignPalette(entries.data());
        }
        RowBlocksBmp scaled;
        resize.FilterInto(source, scaled);
        EXPECT_EQ(scaled.Format(), *c.resultFormat) << c.format->GetName();
        PLAnyBmp scaled32;
        // Brings the L8 result to 32 bits so that it can be compared. The order makes no
        // difference for grey: three equal channels go through the same weights and rounding as
        // the single byte.
        scaled32.CopyFrom(scaled, PLPixelFormat::A8R8G8B8);

        PLAnyBmp converted;
        converted.CopyFrom(source, PLPixelFormat::A8R8G8B8);
        resize.FilterInPlace(converted);
        ExpectSamePixels(scaled32, converted);
    }
}

TEST(ResizeBilinear, SizesBelowOneAreRejectedAndTheImageKept) {
    // Zero width, zero height and a negative width.
    for (const auto& size : {std::pair{0, 300}, std::pair{300, 0}, std::pair{-5, 10}}) {
        PLWinBmp bmp;
        bmp.Allocate(4, 4, PLPixelFormat::A8R8G8B8);
        FillRandom(bmp, 5);
        // A copy taken before the attempt, for the check that a refused resize leaves size, format
        // and pixels alone.
        const PLWinBmp before(bmp);
        try {
            PLFilterResizeBilinear(size.first, size.second).FilterInPlace(bmp);
            FAIL() << "no exception";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.Code(), PL_ERR_FORMAT_UNKNOWN);
            // The text must name the refused size as given, for example "0 x 300".
            EXPECT_NE(
                e.Text().find(std::to_string(size.first) + " x " + std::to_string(size.second)),
                std::string::npos)
                << e.Text();
        }
        ExpectSamePixels(bmp, before);
    }
}

TEST(ResizeBilinear, AbsurdSizesFailWithCodeTenBeforeAllocating) {
    PLAnyBmp small;
    small.Allocate(3, 2, PLPixelFormat::A8R8G8B8);
    // The target is beyond the ceiling.
    EXPECT_EQ(ErrorCode(PLFilterResizeBilinear(100000, 100000), small), PL_ERR_NO_MEMORY);
    // The target is tiny, but the temporary (source height x new width) is not.
    PLAnyBmp tall;
    tall.Allocate(1, 70000, PLPixelFormat::A8R8G8B8);
    // The target takes 4000 * 4 = 16000 bytes, but 70000 intermediate rows of that length come to
    // 1.12 GB.
    EXPECT_EQ(ErrorCode(PLFilterResizeBilinear(4000, 1), tall), PL_ERR_NO_MEMORY);
    // Target and temporary fit, the contribution list of 64 M outputs does not.
    PLAnyBmp dot;
    dot.Allocate(1, 1, PLPixelFormat::A8R8G8B8);
    // 1 << 26 is 67108864 outputs. At four bytes each the target is 256 MiB, and the intermediate
    // image is one row of the same size.
    EXPECT_EQ(ErrorCode(PLFilterResizeBilinear(1 << 26, 1), dot), PL_ERR_NO_MEMORY);
    // The refused calls must leave the bitmaps as they were.
    EXPECT_EQ(small.Width(), 3);
    EXPECT_EQ(tall.Height(), 70000);
}
