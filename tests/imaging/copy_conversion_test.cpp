/*
 * Pins down what CopyFrom makes of each source format at 32 bits, what a copy in the same format
 * keeps, and which conversions are refused. Most conversion tests pass packed bytes to ConvertRow,
 * which loads them into a PLAnyBmp, converts into a PLWinBmp and returns the row as pixels. The
 * remaining tests call CopyFrom or the PLWinBmp copy constructor directly, to look at storage,
 * resolution, palette and row padding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "PLAnyBmp.h"
#include "PLWinBmp.h"

namespace {

// Reads the row as 32-bit pixels, so it suits bitmaps already converted to that depth.
PLPixel32 PixelAt(const PLBmp& bmp, int x, int y) {
    return reinterpret_cast<const PLPixel32*>(bmp.Rows()[y])[x];
}

// A one-row source in `format` holding `bytes`, converted to A8R8G8B8.
std::vector<PLPixel32> ConvertRow(const PLPixelFormat& format, int width,
                                  const std::vector<uint8_t>& bytes,
                                  const std::vector<PLPixel32>* palette = nullptr) {
    PLAnyBmp src;
    // The bytes carry no length of their own, so the vector must hold a whole packed row: 27 bytes
    // for nine R8G8B8 pixels, two bytes for nine L1 pixels.
    src.Allocate(width, 1, format, bytes.data());
    // The palette is passed as a bare pointer too, so it has to cover the format's entries: the
    // tests give 256 for I8 and 2 for L1.
    if (palette) src.AssignPalette(palette->data());
    PLWinBmp dst;
    dst.CopyFrom(src, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(dst.Format(), PLPixelFormat::A8R8G8B8);
    std::vector<PLPixel32> row(width);
    std::memcpy(row.data(), dst.Rows()[0], width * 4);
    return row;
}

}  // namespace

TEST(CopyFrom, GreyL8GivesOpaqueGrey) {
    const auto row = ConvertRow(PLPixelFormat::L8, 3, {0, 77, 255});
    EXPECT_EQ(row[0], PLPixel32(0, 0, 0, 255));
    EXPECT_EQ(row[1], PLPixel32(77, 77, 77, 255));
    EXPECT_EQ(row[2], PLPixel32(255, 255, 255, 255));
}

TEST(CopyFrom, PaletteEntriesAreCopiedWithTheirAlpha) {
    // Alphas of 4 and 40 tell a copied alpha from one set to 255.
    std::vector<PLPixel32> palette(256, PLPixel32(1, 2, 3, 4));
    palette[9] = PLPixel32(10, 20, 30, 40);
    const auto row = ConvertRow(PLPixelFormat::I8, 2, {9, 0}, &palette);
    EXPECT_EQ(row[0], PLPixel32(10, 20, 30, 40));
    EXPECT_EQ(row[1], PLPixel32(1, 2, 3, 4));
}

TEST(CopyFrom, Rgb24GetsAlpha255) {
    // Nine pixels: the four-at-a-time path twice, then the tail.
    std::vector<uint8_t> bytes(27);
    // Pixel x owns the bytes 3x + 1, 3x + 2 and 3x + 3 in blue, green, red order, so pixel 0 is
    // (3, 2, 1). A slip of one byte changes every later pixel.
    for (int i = 0; i < 27; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    const auto row = ConvertRow(PLPixelFormat::R8G8B8, 9, bytes);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(row[x], PLPixel32(3 * x + 3, 3 * x + 2, 3 * x + 1, 255)) << x;
    }
}

TEST(CopyFrom, Bgra32BytesStayWhereTheyAre) {
    // The first byte is blue and the third red, whatever order the format's name suggests, so no
    // channels are swapped.
    const auto row = ConvertRow(PLPixelFormat::A8B8G8R8, 1, {1, 2, 3, 4});
    EXPECT_EQ(row[0].b, 1);
    EXPECT_EQ(row[0].g, 2);
    EXPECT_EQ(row[0].r, 3);
    EXPECT_EQ(row[0].a, 4);
}

TEST(CopyFrom, SixteenBitIsFiveSixFiveWithLowBitsZero) {
    // The words are little-endian: 0xFFFF, 0x001F, 0x07E0 and 0xF800. Five bits give at most 31 *
    // 8 = 248 and six give 63 * 4 = 252, so white does not become 255.
    const auto row = ConvertRow(PLPixelFormat::R5G6B5, 4,
                                {0xFF, 0xFF, 0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8});
    EXPECT_EQ(row[0], PLPixel32(248, 252, 248, 255));
    EXPECT_EQ(row[1], PLPixel32(0, 0, 248, 255));
    EXPECT_EQ(row[2], PLPixel32(0, 252, 0, 255));
    EXPECT_EQ(row[3], PLPixel32(248, 0, 0, 255));
}

TEST(CopyFrom, OneBitUsesPaletteMostSignificantBitFirst) {
    std::vector<PLPixel32> palette = {PLPixel32(10, 0, 0, 255), PLPixel32(0, 20, 0, 128)};
    // The ninth pixel is the top bit of the second byte, which checks the step from one byte to
    // the next.
    const auto row = ConvertRow(PLPixelFormat::L1, 9, {0b10100000, 0b10000000}, &palette);
    const bool set[9] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(row[x], palette[set[x]]) << x;
}

TEST(CopyFrom, OneBitViewWithoutPaletteIsBlackOnWhite) {
    // The view refers to these local variables, so they must stay alive until the copy is done.
    // Without a palette a clear bit means white and a set bit black.
    uint8_t bits = 0b01000000;
    uint8_t* rows[] = {&bits};
    const PLBmpBase view(PLBmpInfo({2, 1}, {0, 0}, PLPixelFormat::L1), rows, nullptr);
    PLAnyBmp dst;
    dst.CopyFrom(view, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(PixelAt(dst, 0, 0), PLPixel32(255, 255, 255, 255));
    EXPECT_EQ(PixelAt(dst, 1, 0), PLPixel32(0, 0, 0, 255));
}

TEST(CopyFrom, IntoItselfWithUnspecifiedChangesNothing) {
    PLAnyBmp bmp;
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    bmp.Allocate(2, 1, PLPixelFormat::R8G8B8, pixels, 0, {300, 150});
    const uint8_t* rowBefore = bmp.Rows()[0];
    bmp.CopyFrom(bmp, PLPixelFormat::Unspecified);
    bmp.CopyFrom(bmp, PLPixelFormat::R8G8B8);
    // The row pointer must be the same as before: copying a bitmap into itself may not reallocate,
    // which would leave pointers taken earlier dangling.
    EXPECT_EQ(bmp.Rows()[0], rowBefore);
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], pixels, 6));
    EXPECT_EQ(bmp.Resolution(), (PLPoint{300, 150}));
}

TEST(CopyFrom, SameFormatCopiesPixelsPaletteAndResolutionAcrossVariants) {
    PLWinBmp src;
    const uint8_t pixels[] = {0, 1, 2, 3, 4, 5};
    src.Allocate(3, 2, PLPixelFormat::I8, pixels, 0, {11, 12});
    // The entry is changed after Allocate, so the copy has to take the palette as it stands and
    // not a default one.
    src.Palette()[5] = PLPixel32(9, 8, 7, 6);
    PLAnyBmp dst;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.Format(), PLPixelFormat::I8);
    EXPECT_EQ(dst.Resolution(), (PLPoint{11, 12}));
    EXPECT_EQ(dst.Palette()[5], PLPixel32(9, 8, 7, 6));
    EXPECT_EQ(0, std::memcmp(dst.Rows()[1], pixels + 3, 3));
    // The two bitmaps must not share storage.
    EXPECT_NE(dst.Rows()[0], src.Rows()[0]);
}

TEST(CopyFrom, ConversionTakesSourceResolution) {
    PLAnyBmp src;
    // No pixel data is given, as the resolution is all that is looked at.
    src.Allocate(1, 1, PLPixelFormat::R8G8B8, nullptr, 0, {72, 72});
    PLAnyBmp dst;
    dst.CopyFrom(src, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(dst.Resolution(), (PLPoint{72, 72}));
}

TEST(CopyFrom, ConversionIntoOtherDepthsIsRefused) {
    PLAnyBmp src;
    src.Allocate(1, 1, PLPixelFormat::A8R8G8B8);
    PLAnyBmp dst;
    EXPECT_THROW(dst.CopyFrom(src, PLPixelFormat::R8G8B8), std::logic_error);
    // Converting a bitmap into itself is refused even between two 32-bit formats, unlike the
    // same-format calls above that change nothing.
    EXPECT_THROW(src.CopyFrom(src, PLPixelFormat::X8R8G8B8), std::logic_error);
}

TEST(WinBmpCopy, CopiesFormatRowsPaletteAndResolution) {
    PLWinBmp src;
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The 6 is the distance between source rows, two pixels of three bytes. The rows of the copy
    // are compared one at a time, since they need not follow each other in memory.
    src.Allocate(2, 2, PLPixelFormat::R8G8B8, pixels, 6, {5, 6});
    const PLWinBmp copy(src);
    EXPECT_EQ(copy.Format(), PLPixelFormat::R8G8B8);
    EXPECT_EQ(copy.Resolution(), (PLPoint{5, 6}));
    EXPECT_EQ(0, std::memcmp(copy.Rows()[0], pixels, 6));
    EXPECT_EQ(0, std::memcmp(copy.Rows()[1], pixels + 6, 6));
}

TEST(WinBmpCopy, ShorterSourceRowsAreReadOnlyAsFarAsTheyGoAndPaddingIsZero) {
    PLAnyBmp src;  // rows of 3 bytes, no padding; the copy's rows are 4
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    src.Allocate(3, 2, PLPixelFormat::L8, pixels);
    const PLWinBmp copy(src);
    // The fourth byte must be zero. Taking four bytes from the source would put 4 there in the
    // first row and read past the six-byte array's worth of pixels in the second.
    const uint8_t row0[] = {1, 2, 3, 0};
    const uint8_t row1[] = {4, 5, 6, 0};
    EXPECT_EQ(copy.RowBytes(), 4);
    EXPECT_EQ(0, std::memcmp(copy.Rows()[0], row0, 4));
    EXPECT_EQ(0, std::memcmp(copy.Rows()[1], row1, 4));
    // An L8 bitmap has a grey palette in which entry i is the opaque grey i.
    EXPECT_EQ(copy.Palette()[3], PLPixel32(3, 3, 3, 255));
}
