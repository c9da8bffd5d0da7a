/*
 * Checks the storage behind PLAnyBmp and PLWinBmp: row length, row order, padding, palettes,
 * header and the limits on size. PLAnyBmp keeps its rows top down and unpadded, while PLWinBmp
 * keeps them bottom up, padded to four bytes, behind a header and colour table. Tests shared by
 * both classes are templates. Many tests call Allocate repeatedly on one object, which replaces
 * its size, format and palette each time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"
#include "PLTextException.h"
#include "PLWinBmp.h"

namespace {

template <class Bitmap>
void ExpectFreshBitmap() {
    Bitmap bmp;
    EXPECT_EQ(bmp.Width(), 16);
    EXPECT_EQ(bmp.Height(), 16);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::I8);
    ASSERT_NE(bmp.Palette(), nullptr);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(bmp.Palette()[i], PLPixel32(i, i, i, 255)) << i;
    }
}

}  // namespace

TEST(Bitmap, FreshBitmapIs16x16I8WithGreyPalette) {
    ExpectFreshBitmap<PLAnyBmp>();
    ExpectFreshBitmap<PLWinBmp>();
}

TEST(Bitmap, RowBytesPerStorageVariant) {
    PLAnyBmp any;
    any.Allocate(9, 2, PLPixelFormat::L1);
    // 9 pixels of one bit need 2 bytes. The same row takes 4 bytes in PLWinBmp below, where rows
    // are rounded up to a multiple of four.
    EXPECT_EQ(any.RowBytes(), 2);
    any.Allocate(3, 1, PLPixelFormat::R8G8B8);
    EXPECT_EQ(any.RowBytes(), 9);

    PLWinBmp win;
    win.Allocate(3, 2, PLPixelFormat::R8G8B8);
    EXPECT_EQ(win.RowBytes(), 12);
    win.Allocate(9, 2, PLPixelFormat::L1);
    EXPECT_EQ(win.RowBytes(), 4);
}

TEST(Bitmap, WinBmpRowPaddingIsZero) {
    PLWinBmp bmp;
    bmp.Allocate(3, 5, PLPixelFormat::R8G8B8);
    for (int y = 0; y < 5; ++y) {
        // Three pixels fill bytes 0 to 8 of the 12-byte row, so bytes 9 to 11 are padding.
        for (int i = 9; i < 12; ++i) EXPECT_EQ(bmp.Rows()[y][i], 0) << y << "," << i;
    }
}

TEST(Bitmap, AnyBmpRowsAreTopDownAndUnpadded) {
    PLAnyBmp bmp;
    bmp.Allocate(3, 4, PLPixelFormat::R8G8B8);
    for (int y = 1; y < 4; ++y) EXPECT_EQ(bmp.Rows()[y] - bmp.Rows()[y - 1], 9);
}

TEST(Bitmap, WinBmpRowZeroIsLastInMemoryAndHeaderIsFilled) {
    PLWinBmp bmp;
    bmp.Allocate(3, 3, PLPixelFormat::A8R8G8B8, nullptr, 0, {72, 96});
    // A row is 3 * 4 = 12 bytes, and two rows lie below the top one in memory, which puts row 0 at
    // byte 24.
    EXPECT_EQ(bmp.Rows()[0], bmp.GetBits() + 2 * 12);
    EXPECT_EQ(bmp.Rows()[2], bmp.GetBits());
    const PLBitmapInfoHeader& h = *bmp.GetBMI();
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 3);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, 32);
    // Joined by OR, the fields give zero exactly when each of them is zero.
    EXPECT_EQ(h.compression | h.imageSize | h.colorsUsed | h.colorsImportant, 0u);
    // The resolution passed to Allocate does not reach the header. It is read back through
    // Resolution() instead.
    EXPECT_EQ(h.xPelsPerMeter | h.yPelsPerMeter, 0);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{72, 96}));
    EXPECT_EQ(bmp.Palette(), nullptr);

    bmp.Allocate(2, 2, PLPixelFormat::I8);
    // The colour table lies between the header and the rows.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(bmp.Palette()),
              reinterpret_cast<const uint8_t*>(bmp.GetBMI()) + 40);
    EXPECT_EQ(bmp.GetBits(), reinterpret_cast<const uint8_t*>(bmp.Palette()) + 1024);
}

TEST(Bitmap, GreyPaletteSteps) {
    PLAnyBmp bmp;
    bmp.Allocate(1, 1, PLPixelFormat::L1);
    EXPECT_EQ(bmp.Palette()[0], PLPixel32(0, 0, 0, 255));
    EXPECT_EQ(bmp.Palette()[1], PLPixel32(255, 255, 255, 255));
    bmp.Allocate(1, 1, PLPixelFormat("I4"));
    // 17 is 255 / 15, so the 16 greys run evenly from 0 to 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bmp.Palette()[i].r, 17 * i);
    bmp.Allocate(1, 1, PLPixelFormat::R8G8B8);
    EXPECT_EQ(bmp.Palette(), nullptr);
}

TEST(Bitmap, AllocateCopiesPixelsWithStride) {
    const uint8_t pixels[] = {1, 2, 3, 99, 4, 5, 6, 99};
    PLWinBmp bmp;
    // The stride of 4 steps over the 99 after each 3-byte pixel. Row 0 must receive the first
    // source row even though it lies last in memory.
    bmp.Allocate(1, 2, PLPixelFormat::R8G8B8, pixels, 4);
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[0], pixels, 3));
    EXPECT_EQ(0, std::memcmp(bmp.Rows()[1], pixels + 4, 3));
}

TEST(Bitmap, AssignPaletteCopiesAllEntries) {
    std::vector<PLPixel32> entries(256);
    for (int i = 0; i < 256; ++i) entries[i] = PLPixel32(i, 255 - i, 7, 128);
    PLAnyBmp bmp;
    // AssignPalette takes no count, so the array must hold as many entries as the format's
    // palette: 256 for the I8 of a fresh bitmap.
    bmp.AssignPalette(entries.data());
    EXPECT_EQ(bmp.Palette()[200], PLPixel32(200, 55, 7, 128));
}

TEST(Bitmap, ZeroSizedBitmapIsValidAndEmpty) {
    PLAnyBmp any;
    any.Allocate(0, 5, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(any.Width(), 0);
    EXPECT_EQ(any.Height(), 5);
    PLWinBmp win;
    win.Allocate(7, 0, PLPixelFormat::R8G8B8);
    EXPECT_EQ(win.Height(), 0);
    PLAnyBmp copy;
    // Copying with a change of format must cope with a source that has no rows and still take over
    // its width.
    copy.CopyFrom(win, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(copy.Width(), 7);
    EXPECT_EQ(copy.Height(), 0);
}

// A size that Allocate must refuse. The format is not owned: it points at one of PLPixelFormat's
// constants.
struct AbsurdSize {
    int width;
    int height;
    const PLPixelFormat* format;
};

class BitmapCeiling : public testing::TestWithParam<AbsurdSize> {};

template <class Bitmap>
void ExpectCodeTenAndNoStorage(const AbsurdSize& s) {
    Bitmap bmp;
    try {
        bmp.Allocate(s.width, s.height, *s.format);
        FAIL() << "no exception";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), PL_ERR_NO_MEMORY);
        EXPECT_EQ(e.Text(), "Out of memory creating bitmap.");
    }
    // The 16 x 16 storage of the fresh bitmap must be gone as well, so a caller who catches the
    // exception finds neither old pixels nor a stale size.
    EXPECT_EQ(bmp.Rows(), nullptr);
    EXPECT_EQ(bmp.Palette(), nullptr);
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    // Usable again after a failure.
    bmp.Allocate(2, 2, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(bmp.Width(), 2);
}

TEST_P(BitmapCeiling, GivesCodeTenAndLeavesNoStorage) {
    ExpectCodeTenAndNoStorage<PLAnyBmp>(GetParam());
    ExpectCodeTenAndNoStorage<PLWinBmp>(GetParam());
}

// 16385 x 16384 pixels of 4 bytes pass 1 GiB by 65,536 bytes. The cases with a width of 0 or 1
// need few pixel bytes or none and must be refused for their height.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BitmapCeiling,
    testing::Values(AbsurdSize{-1, 10, &PLPixelFormat::A8R8G8B8},
                    AbsurdSize{10, -1, &PLPixelFormat::A8R8G8B8},
                    AbsurdSize{INT_MAX, INT_MAX, &PLPixelFormat::A8R8G8B8},
                    AbsurdSize{INT_MAX, 2, &PLPixelFormat::R16G16B16},
                    AbsurdSize{16385, 16384, &PLPixelFormat::A8R8G8B8},  // just past 1 GiB
                    AbsurdSize{1, INT_MAX, &PLPixelFormat::L1},          // row table too large
                    AbsurdSize{0, 200000000, &PLPixelFormat::A8R8G8B8},
                    AbsurdSize{1, (1 << 20) + 1, &PLPixelFormat::I8},     // longer than a side may be
                    AbsurdSize{(1 << 20) + 1, 1, &PLPixelFormat::A8R8G8B8}),
    [](const testing::TestParamInfo<AbsurdSize>& info) {
        // Numbered by index, since a size such as -1 cannot appear in a GoogleTest name.
        return "Case" + std::to_string(info.index);
    });

TEST(Bitmap, CeilingIsOneGibibyteOfPixels) {
    EXPECT_EQ(kMaxBitmapBlockBytes, 1ull << 30);
    // 16384 rows of 65,536 bytes are exactly 2^30 bytes, so the ceiling itself is still allowed.
    // One more row is not.
    EXPECT_NO_THROW(PLCheckedPixelBlockBytes(16384, 16384, 16384 * 4));
    EXPECT_THROW(PLCheckedPixelBlockBytes(16384, 16385, 16384 * 4), PLTextException);
    EXPECT_NO_THROW(PLCheckedPixelBlockBytes(1, 1 << 20, 4));
    EXPECT_NO_THROW(PLCheckedPixelBlockBytes(1 << 20, 1, 1 << 22));
    // About 4 MiB, far below the ceiling: this one fails for its side, which may not exceed 2^20.
    EXPECT_THROW(PLCheckedPixelBlockBytes(1, (1 << 20) + 1, 4), PLTextException);
}

TEST(Bitmap, MemoryUsedCountsPixelsPaletteAndRowTable) {
    PLAnyBmp any;
    any.Allocate(100, 50, PLPixelFormat::A8R8G8B8);
    // A lower bound, so that the bitmap may count its own bookkeeping too: 20,000 bytes of pixels
    // plus 50 row pointers.
    EXPECT_GE(any.MemoryUsed(), 100u * 50 * 4 + 50 * sizeof(void*));
    const size_t rgba = any.MemoryUsed();
    any.Allocate(100, 50, PLPixelFormat::I8);
    EXPECT_GE(any.MemoryUsed(), 100u * 50 + 1024 + 50 * sizeof(void*));
    // 5,000 bytes of pixels and 1,024 of palette against 20,000 before: the count must follow the
    // current allocation and not the largest so far.
    EXPECT_LT(any.MemoryUsed(), rgba);

    PLWinBmp win;
    win.Allocate(3, 10, PLPixelFormat::R8G8B8);
    EXPECT_GE(win.MemoryUsed(), 40u + 12 * 10 + 10 * sizeof(void*));
}
