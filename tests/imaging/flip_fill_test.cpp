/*
 * Checks two filters that work on a bitmap in place: one exchanges red and blue, the other fills a
 * rectangle with a colour. Each test builds a tiny bitmap, runs a filter and compares exact bytes
 * or pixels, often with the pixel format too, since a filter may convert its input first. Colours
 * are written red, green, blue, alpha, while rows store blue first, so the expected byte arrays
 * look reversed. The table of fill bounds goes through FillPattern, which turns the outcome into
 * rows of characters.
 */
#include <gtest/gtest.h>

#include <climits>

#include "PLAnyBmp.h"
#include "PLFilterFillRect.h"
#include "PLFilterFlipRGB.h"
#include "PLWinBmp.h"
#include "colour_test_images.h"

namespace {

// The four channels all differ, so a swapped channel cannot pass for the original; alpha 4 also
// differs from the 255 that a fill writes.
const PLPixel32 kBase(1, 2, 3, 4);
const PLPixel32 kFill(10, 20, 30, 255);

// A 4 x 3 bitmap of kBase after a fill with the given bounds: '#' where filled.
std::vector<std::string> FillPattern(int xMin, int yMin, int xMax, int yMax) {
    PLWinBmp bmp;  // bottom-up rows: row 0 is still the top row
    bmp.Allocate(4, 3, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) std::memcpy(bmp.Rows()[y] + 4 * x, &kBase, 4);
    }
    PLFilterFillRect<PLPixel32>(xMin, yMin, xMax, yMax, PLPixel32(10, 20, 30)).FilterInPlace(bmp);
    std::vector<std::string> rows;
    for (int y = 0; y < 3; ++y) {
        std::string row;
        for (int x = 0; x < 4; ++x) {
            const PLPixel32 p = Pixel32At(bmp, x, y);
            // A pixel that is neither colour, such as one with only some bytes written, gives '?',
            // which no expected pattern contains.
            row += p == kFill ? '#' : p == kBase ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

using Rows = std::vector<std::string>;

}  // namespace

TEST(FlipRGB, ExchangesRedAndBlueInPixelsAndFormatName) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {PLPixel32(3, 2, 1, 4), PLPixel32(255, 0, 7, 9)});
    bmp.SetResolution({11, 12});
    const PLFilterFlipRGB flip;
    flip.FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8B8G8R8);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{11, 12}));
    // Bytes (B, G, R, A) = (1, 2, 3, 4) become (3, 2, 1, 4).
    const uint8_t flipped[] = {3, 2, 1, 4, 255, 0, 7, 9};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], flipped, 8));

    // A second flip swaps the same bytes back and restores the format name, so the filter is its
    // own inverse.
    flip.FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(Row32(bmp), (std::vector<PLPixel32>{PLPixel32(3, 2, 1, 4), PLPixel32(255, 0, 7, 9)}));
}

TEST(FlipRGB, TwentyFourBitPixelsAreThreeBytesApart) {
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
    PLWinBmp bmp;
    bmp.Allocate(2, 1, PLPixelFormat::R8G8B8, bgr);
    PLFilterFlipRGB().FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::B8G8R8);
    // The second pixel starts at byte 3, so 4, 5, 6 becomes 6, 5, 4. A step of four bytes would
    // leave the 4 where it is.
    const uint8_t expected[] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], expected, 6));
}

TEST(FlipRGB, GreyInputIsConvertedToA8R8G8B8First) {
    PLAnyBmp bmp;
    MakeGreyRow(bmp, {7, 200});
    PLFilterFlipRGB().FilterInPlace(bmp);
    // Grey has equal red and blue, so the swap cannot be seen in the pixels below; only the format
    // name shows that it followed the conversion.
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8B8G8R8);
    EXPECT_EQ(Row32(bmp),
              (std::vector<PLPixel32>{PLPixel32(7, 7, 7, 255), PLPixel32(200, 200, 200, 255)}));
}

TEST(FlipRGB, FormatWithoutRedAndBlueIsConvertedFirst) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {PLPixel32(3, 2, 1, 4)}, PLPixelFormat("C8M8Y8K8"));
    PLFilterFlipRGB().FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8B8G8R8);
    // These are the bytes an A8R8G8B8 pixel of (3, 2, 1, 4) would give, so the conversion does no
    // ink-to-colour arithmetic before the swap.
    const uint8_t flipped[] = {3, 2, 1, 4};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], flipped, 4));
}

TEST(FillRect, BoundsAreInclusiveThenExclusiveAndClipped) {
    struct Case {
        int xMin, yMin, xMax, yMax;
        Rows expected;
    };
    // The fill covers xMin to xMax - 1 and yMin to yMax - 1: bounds 1, 1, 3, 2 reach columns 1 and
    // 2 of row 1. In the INT_MIN to INT_MAX case, xMax - xMin would overflow an int, so sizes may
    // be computed only after clipping.
    const Case cases[] = {
        {0, 0, 1, 1, {"#...", "....", "...."}},
        {1, 1, 3, 2, {"....", ".##.", "...."}},
        {0, 0, 4, 3, {"####", "####", "####"}},
        {2, 0, 2, 3, {"....", "....", "...."}},   // XMin = XMax
        {0, 2, 4, 1, {"....", "....", "...."}},   // YMin > YMax
        {-5, -5, 2, 1, {"##..", "....", "...."}},  // clipped at the top left
        {3, 1, 100, 100, {"....", "...#", "...#"}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"####", "####", "####"}},
        {4, 0, 9, 3, {"....", "....", "...."}},   // wholly to the right
        {-9, -9, 0, 3, {"....", "....", "...."}},  // wholly to the left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillPattern(c.xMin, c.yMin, c.xMax, c.yMax), c.expected)
            << c.xMin << ", " << c.yMin << ", " << c.xMax << ", " << c.yMax;
    }
}

TEST(FillRect, WritesAlpha255WhateverTheColourHolds) {
    PLAnyBmp bmp;
    MakeRow32(bmp, {PLPixel32(1, 2, 3, 4)});
    PLFilterFillRect<PLPixel32>(0, 0, 1, 1, PLPixel32(10, 20, 30, 0)).FilterInPlace(bmp);
    EXPECT_EQ(Pixel32At(bmp, 0, 0), PLPixel32(10, 20, 30, 255));
}

TEST(FillRect, TwentyFourBitPixelsAreThreeBytesApart) {
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    PLAnyBmp bmp;
    bmp.Allocate(3, 1, PLPixelFormat::R8G8B8, bgr);
    PLFilterFillRect<PLPixel32>(1, 0, 2, 1, PLPixel32(10, 20, 30)).FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::R8G8B8);
    // The colour is stored as 30, 20, 10. The untouched 7 after it shows that no fourth byte is
    // written.
    const uint8_t expected[] = {1, 2, 3, 30, 20, 10, 7, 8, 9};
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], expected, 9));
}

TEST(FillRect, GreyInputIsConvertedOnlyWhenSomethingIsFilled) {
    PLAnyBmp bmp;
    MakeGreyRow(bmp, {7, 8});
    // Columns 5 to 8 lie outside the two-pixel row, so the filter must leave before it converts
    // anything.
    PLFilterFillRect<PLPixel32>(5, 0, 9, 1, PLPixel32(10, 20, 30)).FilterInPlace(bmp);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::L8);

    PLFilterFillRect<PLPixel32>(1, 0, 9, 1, PLPixel32(10, 20, 30)).FilterInPlace(bmp);
    // Stops here on a wrong format, because the next check takes the row as 32-bit pixels.
    ASSERT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(Row32(bmp), (std::vector<PLPixel32>{PLPixel32(7, 7, 7, 255), kFill}));
}
