/*
 * Checks how PLWinBmpEx lays out and manages its storage: the header block with its colour table,
 * the separate pixel block, and the row pointers into it. The tests allocate bitmaps of known size
 * and compare pointers and bytes with offsets worked out by hand. They also cover the state left
 * by a failed allocation and copies made from a PLAnyBmp, with and without a change of format.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PLAnyBmp.h"
#include "PLDIBSection.h"
#include "PLTextException.h"
#include "PLWinBmpEx.h"

namespace {

// Exposes the header block for layout checks.
class InspectableSection : public PLWinBmpEx {
public:
    using PLWinBmpEx::PLWinBmpEx;
    const uint8_t* HeaderBytes() const { return reinterpret_cast<const uint8_t*>(GetBMI()); }
};

TEST(PLDIBSectionTest, StartsAsSixteenBySixteenI8WithItsColourTableBehindTheHeader) {
    InspectableSection bmp;
    EXPECT_EQ(bmp.Width(), 16);
    EXPECT_EQ(bmp.Height(), 16);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::I8);
    ASSERT_NE(bmp.GetBMI(), nullptr);
    EXPECT_EQ(bmp.GetBMI()->width, 16);
    EXPECT_EQ(bmp.GetBMI()->height, 16);
    EXPECT_EQ(bmp.GetBMI()->bitCount, 8);
    // The header takes 40 bytes, so entry 0 of the colour table must start at offset 40 of the
    // same block.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(bmp.Palette()), bmp.HeaderBytes() + 40);
    EXPECT_EQ(bmp.Palette()[255].GetR(), 255);
    // The pixels do not follow the colour table: they live in a block of their own.
    EXPECT_NE(bmp.GetBits(), bmp.HeaderBytes() + 40 + 256 * 4);
}

TEST(PLDIBSectionTest, RowsAreBottomUpAndPaddedToFourBytesWithDefinedPadding) {
    PLWinBmpEx bmp;
    bmp.Allocate(13, 7, PLPixelFormat::R8G8B8);
    EXPECT_EQ(bmp.RowBytes(), 40);
    EXPECT_EQ(bmp.Palette(), nullptr);
    for (int y = 0; y < 7; ++y) {
        // Row 0 is the top of the picture but the last row in memory: it starts at byte 240, and
        // row 6 at byte 0.
        EXPECT_EQ(bmp.Rows()[y], bmp.GetBits() + (6 - y) * 40) << "row " << y;
        // 13 pixels of 3 bytes fill bytes 0 to 38, which leaves byte 39 as the single padding
        // byte.
        for (int i = 39; i < 40; ++i) EXPECT_EQ(bmp.Rows()[y][i], 0);
    }
    EXPECT_EQ(bmp.GetBMI()->bitCount, 24);
}

TEST(PLDIBSectionTest, ColourTableOnlyUpToEightBitsPerPixel) {
    EXPECT_EQ(PLDIBSection::ColorTableEntries(1), 2);
    EXPECT_EQ(PLDIBSection::ColorTableEntries(8), 256);
    EXPECT_EQ(PLDIBSection::ColorTableEntries(12), 0);  // a plain DIB would carry 4096
    EXPECT_EQ(PLWinBmp::ColorTableEntries(12), 4096);
    EXPECT_EQ(PLDIBSection::ColorTableEntries(16), 0);
    EXPECT_EQ(PLDIBSection::ColorTableEntries(32), 0);
}

TEST(PLDIBSectionTest, AbsurdSizeThrowsCodeTenAndLeavesNoStorage) {
    PLWinBmpEx bmp;
    try {
        // These pixels would take 40,000,000,000 bytes.
        bmp.Allocate(100000, 100000, PLPixelFormat::A8R8G8B8);
        FAIL() << "no exception";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), PL_ERR_NO_MEMORY);
        EXPECT_EQ(e.Text(), "Out of memory creating bitmap.");
    }
    EXPECT_EQ(bmp.GetBits(), nullptr);
    EXPECT_EQ(bmp.GetBMI(), nullptr);
    EXPECT_EQ(bmp.Width(), 0);
    // It can be used again afterwards.
    bmp.Allocate(2, 2, PLPixelFormat::L8);
    EXPECT_EQ(bmp.Width(), 2);
}

TEST(PLDIBSectionTest, CopiesAndConvertsFromAnyBitmap) {
    PLAnyBmp source;
    source.Allocate(3, 2, PLPixelFormat::I8);
    source.Palette()[7] = PLPixel32(10, 20, 30, 255);
    for (int y = 0; y < 2; ++y) std::memset(source.Rows()[y], 7, 3);

    PLWinBmpEx same(source);
    EXPECT_EQ(same.Format(), PLPixelFormat::I8);
    EXPECT_EQ(same.Palette()[7].GetB(), 30);
    EXPECT_EQ(same.Rows()[1][2], 7);

    PLWinBmpEx converted;
    converted.CopyFrom(source, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(converted.Palette(), nullptr);
    const auto* px = reinterpret_cast<const PLPixel32*>(converted.Rows()[1]);
    // The last pixel of the last row held index 7, so it must come out as the colour of palette
    // entry 7.
    EXPECT_EQ(px[2].GetR(), 10);
    EXPECT_EQ(px[2].GetG(), 20);
    EXPECT_EQ(px[2].GetB(), 30);
}

}  // namespace
