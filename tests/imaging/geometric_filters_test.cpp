/*
 * Checks that crop, mirror, flip and rotate put each pixel in the right place, at whole-byte and
 * packed depths. Small images are written as text: letters for whole-byte pixels, strings of bits
 * for packed ones, and the result is turned back into text for comparison. Larger images are
 * filled with repeatable random bytes and compared with a coordinate rule or with another run of
 * the filter. Many tests use RowBlocksBmp for source and target, so that access outside a row is
 * caught. Format, palette and resolution are checked as well, since a filter must carry them over
 * to the target.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"
#include "PLFilterCrop.h"
#include "PLFilterFlip.h"
#include "PLFilterMirror.h"
#include "PLFilterRotate.h"
#include "PLWinBmp.h"
#include "row_blocks_bmp.h"

namespace {

using Rows = std::vector<std::string>;

// Images of letters: pixel byte k of letter ch is ch + k, so a moved pixel keeps its letter and
// a pixel torn apart or shifted by a byte shows as '?'.
void MakeLetters(PLBmp& bmp, const Rows& rows, const PLPixelFormat& format) {
    // An image without rows has no first row to measure, so its width is taken as 0.
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    // The two resolution values differ on purpose: Apply expects exactly (300, 150) afterwards, so
    // a lost or swapped resolution shows.
    bmp.Allocate(width, static_cast<int>(rows.size()), format, nullptr, 0, {300, 150});
    // Only whole-byte formats work here; a 4-bit format would give 0 bytes per pixel and nothing
    // would be written. MakeBits serves the packed formats.
    const int bytes = format.BitsPerPixel() / 8;
    for (size_t y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < width; ++x) {
            // In a 24-bit format 'a' is stored as 97, 98, 99. The highest letter used, 'l', plus 5
            // for a 48-bit pixel still fits in a byte.
            for (int k = 0; k < bytes; ++k) bmp.Rows()[y][x * bytes + k] = rows[y][x] + k;
        }
    }
}

Rows Letters(const PLBmpBase& bmp) {
    const int bytes = bmp.BitsPerPixel() / 8;
    Rows rows;
    for (int y = 0; y < bmp.Height(); ++y) {
        std::string row;
        for (int x = 0; x < bmp.Width(); ++x) {
            const uint8_t* p = bmp.Rows()[y] + x * bytes;
            bool whole = true;
            // Each byte must exceed the first by its index. Read one byte late, "ab" at 24 bits
            // gives 98, 99, 98 and fails. With one byte per pixel the loop does not run, so an
            // 8-bit pixel always counts as whole.
            for (int k = 1; k < bytes; ++k) whole = whole && p[k] == p[0] + k;
            row += whole ? static_cast<char>(p[0]) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Packed images written as strings of bits, most significant first: "0001" is four 1-bit
// pixels or one 4-bit pixel, by the format. The padding bits are left set in a pattern.
void MakeBits(PLBmp& bmp, const Rows& bitRows, const PLPixelFormat& format) {
    const int bpp = format.BitsPerPixel();
    // The first row sets the width for all rows: 20 characters are five pixels at 4 bits, 11
    // characters are eleven pixels at 1 bit.
    const int width = static_cast<int>(bitRows[0].size()) / bpp;
    bmp.Allocate(width, static_cast<int>(bitRows.size()), format);
    for (size_t y = 0; y < bitRows.size(); ++y) {
        uint8_t* row = bmp.Rows()[y];
        // The fill must come before the bits are written, as it covers the whole row. A 1-bit row
        // "100" ends up as 10000101: three pixels, then the last five bits of 0xA5.
        std::memset(row, 0xA5, PLUnpaddedRowBytes(width, bpp));  // padding bits must not leak
        for (size_t i = 0; i < bitRows[y].size(); ++i) {
            // Bit 0 is the top bit of its byte, so i = 10 selects mask 0x20 in byte 1.
            const auto mask = static_cast<uint8_t>(0x80 >> (i % 8));
            if (bitRows[y][i] == '1') {
                row[i / 8] |= mask;
            } else {
                // Zeros have to be cleared explicitly, because the fill has already set some of
                // these bits.
                row[i / 8] &= static_cast<uint8_t>(~mask);
            }
        }
    }
}

// All bits of each row's bytes, padding included, so that stray padding bits show.
Rows Bits(const PLBmpBase& bmp) {
    Rows rows;
    // The row length is rounded up to whole bytes, so a 1-bit row of 11 pixels yields 16
    // characters, the last five being padding.
    const size_t bytes = PLUnpaddedRowBytes(bmp.Width(), bmp.BitsPerPixel());
    for (int y = 0; y < bmp.Height(); ++y) {
        std::string row;
        for (size_t i = 0; i < bytes * 8; ++i)
            row += (bmp.Rows()[y][i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// Fills every row with bytes from a generator seeded by the caller, so a failure can be repeated
// with the same image. At packed depths the unused bits of the last byte become random too.
void FillRandom(PLBmp& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    const size_t bytes = PLUnpaddedRowBytes(bmp.Width(), bmp.BitsPerPixel());
    for (int y = 0; y < bmp.Height(); ++y) {
        for (size_t i = 0; i < bytes; ++i) bmp.Rows()[y][i] = static_cast<uint8_t>(rng());
    }
}

// Gives the bitmap a palette that a default one would not match. Red wraps modulo 256 (entry 40
// gets 280 - 256 = 24), but green falls by one per entry, so up to 256 entries stay distinct. The
// entry count comes from the bitmap, which must already be allocated.
void SetCustomPalette(PLBmp& bmp) {
    std::vector<PLPixel32> entries(bmp.PaletteEntries());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i] = PLPixel32(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 9, 200);
    }
    bmp.AssignPalette(entries.data());
}

// Compares size, format, row bytes and palette, but not resolution. The sizes and format come
// first because the loops index both bitmaps by the measures of the first. Bytes beyond the
// unpadded row length are ignored, while padding bits inside the last byte do count. A failed
// ASSERT leaves only this function, so the calling test carries on.
void ExpectSamePixels(const PLBmpBase& a, const PLBmpBase& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.Format(), b.Format());
    const size_t bytes = PLUnpaddedRowBytes(a.Width(), a.BitsPerPixel());
    for (int y = 0; y < a.Height(); ++y) {
        ASSERT_EQ(0, std::memcmp(a.Rows()[y], b.Rows()[y], bytes)) << "row " << y;
    }
    for (int i = 0; i < a.PaletteEntries(); ++i) ASSERT_EQ(a.Palette()[i], b.Palette()[i]) << i;
}

// Every whole-byte depth: 8, 16, 24, 32 and 48 bits.
const PLPixelFormat* const kByteDepths[] = {&PLPixelFormat::L8, &PLPixelFormat::R5G6B5,
                                            &PLPixelFormat::R8G8B8, &PLPixelFormat::A8R8G8B8,
                                            &PLPixelFormat::R16G16B16};

// Applies the filter with source and target rows in blocks of their own, so that any access
// outside a row is caught.
Rows Apply(const PLFilter& filter, const Rows& image, const PLPixelFormat& format) {
    RowBlocksBmp source;
    MakeLetters(source, image, format);
    // Passed on without being allocated: giving the target its size and format is the filter's
    // work.
    RowBlocksBmp target;
    filter.FilterInto(source, target);
    // EXPECT is needed here, as ASSERT can only be used in functions that return void.
    EXPECT_EQ(target.Format(), format);
    // This holds for quarter turns as well: they exchange width and height but leave the
    // resolution as (300, 150), not (150, 300).
    EXPECT_EQ(target.Resolution(), (PLPoint{300, 150}));
    return Letters(target);
}

}  // namespace

TEST(GeometricFilters, RotateEachAngleAtEveryByteDepth) {
    // Unequal sides make a quarter turn change the shape from 3 x 2 to 2 x 3. Clockwise, the left
    // column read from the bottom up becomes the top row, here "da".
    const Rows image = {"abc", "def"};
    const struct {
        int angle;
        Rows expected;
    } cases[] = {
        {PLFilterRotate::Rotate90, {"da", "eb", "fc"}},
        {PLFilterRotate::Rotate180, {"fed", "cba"}},
        {PLFilterRotate::Rotate270, {"cf", "be", "ad"}},
    };
    for (const PLPixelFormat* format : kByteDepths) {
        for (const auto& c : cases) {
            EXPECT_EQ(Apply(PLFilterRotate(c.angle), image, *format), c.expected)
                << format->GetName() << " angle " << c.angle;
        }
    }
}

TEST(GeometricFilters, MirrorAndFlipAtEveryByteDepth) {
    for (const PLPixelFormat* format : kByteDepths) {
        EXPECT_EQ(Apply(PLFilterMirror(), {"abc"}, *format), (Rows{"cba"})) << format->GetName();
        EXPECT_EQ(Apply(PLFilterMirror(), {"abcde", "fghij"}, *format), (Rows{"edcba", "jihgf"}));
        // With an odd number of rows the middle one stays where it is, just as the middle column
        // does in the mirror cases above.
        EXPECT_EQ(Apply(PLFilterFlip(), {"a", "b", "c"}, *format), (Rows{"c", "b", "a"}));
        EXPECT_EQ(Apply(PLFilterFlip(), {"ab", "cd"}, *format), (Rows{"cd", "ab"}));
    }
}

TEST(GeometricFilters, CropKeepsTheHalfOpenRectangleClippedToTheImage) {
    const Rows image = {"abcd", "efgh", "ijkl"};
    // Bounds -2, -1, 2, 9 clip to 0, 0, 2, 3 and keep the two left columns. If clipping leaves no
    // columns or no rows, the target receives the complete image instead of an empty one. As the
    // INT_MIN to INT_MAX case shows, a width may be computed only from clipped bounds, since the
    // raw difference overflows an int.
    const struct {
        int xMin, yMin, xMax, yMax;
        Rows expected;
    } cases[] = {
        {0, 0, 1, 1, {"a"}},
        {0, 0, 4, 3, image},
        {1, 1, 3, 3, {"fg", "jk"}},
        {3, 2, 4, 3, {"l"}},
        // Reaching outside: clipped.
        {-2, -1, 2, 9, {"ab", "ef", "ij"}},
        {3, 0, 99, 1, {"d"}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, image},
        // Nothing left after clipping: unchanged.
        {2, 2, 2, 3, image},
        {3, 2, 1, 0, image},
        {5, 0, 9, 3, image},
        {0, -5, 4, 0, image},
    };
    for (const PLPixelFormat* format : kByteDepths) {
        for (const auto& c : cases) {
            EXPECT_EQ(Apply(PLFilterCrop(c.xMin, c.yMin, c.xMax, c.yMax), image, *format),
                      c.expected)
                << format->GetName() << " (" << c.xMin << ", " << c.yMin << ", " << c.xMax << ", "
                << c.yMax << ")";
        }
    }
}

TEST(GeometricFilters, EightBitResultsKeepFormatAndPalette) {
    const std::unique_ptr<PLFilter> filters[] = {
        std::make_unique<PLFilterCrop>(1, 0, 3, 2), std::make_unique<PLFilterMirror>(),
        std::make_unique<PLFilterFlip>(),           std::make_unique<PLFilterRotate>(0),
        std::make_unique<PLFilterRotate>(1),        std::make_unique<PLFilterRotate>(2)};
    for (const PLPixelFormat* format : {&PLPixelFormat::L8, &PLPixelFormat::I8}) {
        for (const auto& filter : filters) {
            PLAnyBmp source;
            MakeLetters(source, {"abc", "def"}, *format);
            // L8 gets this palette as well as I8, so a target that merely received the usual grey
            // ramp for its format would fail.
            SetCustomPalette(source);
            PLWinBmp target;
            filter->FilterInto(source, target);
            EXPECT_EQ(target.Format(), *format);
            // ASSERT ends the test at the first wrong entry instead of reporting up to 256 of
            // them.
            for (int i = 0; i < 256; ++i) ASSERT_EQ(target.Palette()[i], source.Palette()[i]);
        }
    }
}

TEST(GeometricFilters, PackedDepthsMoveWholePixelsAndClearThePadding) {
    // Source padding bits are set (MakeBits fills with 0xA5) and must not reach the result.
    const PLPixelFormat i4("I4");
    // The expected rows are whole bytes, so they include the padding. In the first case, pixels 3
    // to 9 of 10110011101 are 1001110, followed by one zero bit; they straddle two source bytes,
    // so the output byte must be joined from both. Mirroring 11 pixels puts the last source pixel
    // at the top bit and leaves five zero bits. The three-pixel 4-bit mirror turns values 1, 2, 3
    // into 3, 2, 1 and a zero half-byte.
    const struct {
        const char* name;
        std::shared_ptr<PLFilter> filter;
        PLPixelFormat format;
        Rows source;
        Rows expected;
    } cases[] = {
        {"1-bit crop at an odd offset",
         std::make_shared<PLFilterCrop>(3, 0, 10, 2),
         PLPixelFormat::L1,
         {"10110011101", "01001100010"},
         {"10011100", "01100010"}},
        {"1-bit crop of one pixel",
         std::make_shared<PLFilterCrop>(10, 1, 11, 2),
         PLPixelFormat::L1,
         {"10110011101", "01001100011"},
         {"10000000"}},
        {"1-bit mirror, 11 wide",
         std::make_shared<PLFilterMirror>(),
         PLPixelFormat::L1,
         {"10110011100", "01001100011"},
         {"0011100110100000", "1100011001000000"}},
        {"1-bit quarter turn clockwise",
         std::make_shared<PLFilterRotate>(0),
         PLPixelFormat::L1,
         {"100", "011"},
         {"01000000", "10000000", "10000000"}},
        {"1-bit half turn",
         std::make_shared<PLFilterRotate>(1),
         PLPixelFormat::L1,
         {"100", "011"},
         {"11000000", "00100000"}},
        {"1-bit quarter turn counter-clockwise",
         std::make_shared<PLFilterRotate>(2),
         PLPixelFormat::L1,
         {"100", "011"},
         {"01000000", "01000000", "10000000"}},
        // Flip moves whole rows, their padding bits included.
        {"1-bit flip",
         std::make_shared<PLFilterFlip>(),
         PLPixelFormat::L1,
         {"100", "011"},
         {"01100101", "10000101"}},
        {"4-bit crop of the middle",
         std::make_shared<PLFilterCrop>(1, 0, 4, 1),
         i4,
         {"00010010001101000101"},
         {"001000110100"
          "0000"}},
        {"4-bit mirror, 3 wide",
         std::make_shared<PLFilterMirror>(),
         i4,
         {"000100100011"},
         {"001100100001"
          "0000"}},
    };
    for (const auto& c : cases) {
        RowBlocksBmp source;
        MakeBits(source, c.source, c.format);
        SetCustomPalette(source);
        RowBlocksBmp target;
        c.filter->FilterInto(source, target);
        EXPECT_EQ(Bits(target), c.expected) << c.name;
        EXPECT_EQ(target.Format(), c.format) << c.name;
        // Entry 1 exists even in a two-entry palette, so this one check serves both the 1-bit and
        // the 4-bit cases.
        EXPECT_EQ(target.Palette()[1], source.Palette()[1]) << c.name;
    }
}

TEST(GeometricFilters, QuarterTurnsOfALargeImageFollowTheRuleAcrossTiles) {
    // Sizes that are no multiple of the tile or block size, so partial tiles are exercised;
    // every row in a block of its own, so no block reads past a row.
    for (const PLPixelFormat* format :
         {&PLPixelFormat::L8, &PLPixelFormat::R8G8B8, &PLPixelFormat::A8R8G8B8}) {
        const int bytes = format->BitsPerPixel() / 8;
        RowBlocksBmp source;
        source.Allocate(131, 77, *format);
        FillRandom(source, 1);
        const int w = source.Width();
        const int h = source.Height();
        // Returns all bytes of a pixel as one string, so a single comparison covers every depth.
        // The explicit length matters, because random pixels may contain zero bytes.
        const auto pixel = [bytes](const PLBmpBase& bmp, int x, int y) {
            return std::string(reinterpret_cast<const char*>(bmp.Rows()[y]) + x * bytes, bytes);
        };
        RowBlocksBmp cw;
        PLFilterRotate(PLFilterRotate::Rotate90).FilterInto(source, cw);
        RowBlocksBmp ccw;
        PLFilterRotate(PLFilterRotate::Rotate270).FilterInto(source, ccw);
        // The sides are exchanged, so the result is 77 wide and 131 high; the loops below rely on
        // this and run y up to w and x up to h.
        ASSERT_EQ(cw.Width(), h);
        ASSERT_EQ(cw.Height(), w);
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < h; ++x) {
                // Clockwise, the top left target pixel comes from the bottom left of the source:
                // (0, 0) reads (0, 76).
                ASSERT_EQ(pixel(cw, x, y), pixel(source, y, h - 1 - x)) << x << "," << y;
                // Counter-clockwise, it comes from the top right: (0, 0) reads (130, 0).
                ASSERT_EQ(pixel(ccw, x, y), pixel(source, w - 1 - y, x)) << x << "," << y;
            }
        }
    }
}

TEST(GeometricFilters, FourQuarterTurnsInPlaceGiveTheImageBack) {
    PLAnyBmp source;
    source.Allocate(131, 77, PLPixelFormat::A8R8G8B8);
    FillRandom(source, 1);
    // As a PLWinBmp of the original size.
    PLWinBmp turned(source);
    const PLFilterRotate quarter(PLFilterRotate::Rotate90);
    // Each turn exchanges 131 x 77 and 77 x 131, so the bitmap must take on a new shape every
    // time. Only after the fourth turn are both the size and the pixel positions those of the
    // source.
    for (int i = 0; i < 4; ++i) quarter.FilterInPlace(turned);
    ExpectSamePixels(turned, source);
}

TEST(GeometricFilters, FilterInPlaceGivesTheSameResultAsFilterInto) {
    const std::shared_ptr<PLFilter> filters[] = {
        std::make_shared<PLFilterFlip>(),    std::make_shared<PLFilterMirror>(),
        std::make_shared<PLFilterRotate>(0), std::make_shared<PLFilterRotate>(1),
        std::make_shared<PLFilterRotate>(2), std::make_shared<PLFilterCrop>(2, 1, 9, 4)};
    const PLPixelFormat* formats[] = {&PLPixelFormat::L1, &PLPixelFormat::L8,
                                      &PLPixelFormat::R8G8B8, &PLPixelFormat::A8R8G8B8};
    for (const PLPixelFormat* format : formats) {
        // An even and an odd height are both needed: work that swaps rows in pairs has a middle
        // row left over only at height 5. For a half turn that row must still be reversed within
        // itself.
        for (int height : {4, 5}) {
            PLAnyBmp source;
            source.Allocate(11, height, *format, nullptr, 0, {72, 72});
            FillRandom(source, 2);
            // R8G8B8 and A8R8G8B8 may have no palette entries to assign, so the palette is set
            // only where the bitmap reports some.
            if (source.PaletteEntries() > 0) SetCustomPalette(source);
            for (const auto& filter : filters) {
                PLAnyBmp expected;
                filter->FilterInto(source, expected);
                // Each filter starts from a fresh copy, so the source stays unchanged and one
                // filter's result does not feed the next.
                PLWinBmp win(source);
                filter->FilterInPlace(win);
                // At 1 bit, 11 pixels leave five padding bits in the second byte, so both ways of
                // running the filter must agree on those too.
                ExpectSamePixels(win, expected);
                // Checked separately, as ExpectSamePixels does not look at the resolution.
                EXPECT_EQ(win.Resolution(), (PLPoint{72, 72}));
                // A plain filter given the same bitmap twice works in place as well.
                PLAnyBmp same;
                same.CopyFrom(source);
                // Source and target are the same object here, so a filter that resized the target
                // before it had read the source would lose its input.
                filter->FilterInto(same, same);
                ExpectSamePixels(same, expected);
            }
        }
    }
}

TEST(GeometricFilters, RotateRejectsAnglesOutsideZeroToTwo) {
    // The constructor itself rejects the angle, so no filter object with a value outside 0 to 2
    // comes into being.
    EXPECT_THROW(PLFilterRotate(-1), std::invalid_argument);
    EXPECT_THROW(PLFilterRotate(3), std::invalid_argument);
    // The highest permitted value is accepted and returned as given.
    EXPECT_EQ(PLFilterRotate(2).GetAngle(), 2);
}

TEST(GeometricFilters, EmptyImagesStayEmpty) {
    PLAnyBmp source;
    source.Allocate(0, 3, PLPixelFormat::A8R8G8B8);
    PLAnyBmp target;
    // A quarter turn exchanges the sides even when one is 0, so 0 x 3 becomes 3 x 0 although there
    // are no pixels to move.
    PLFilterRotate(0).FilterInto(source, target);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 0);
    PLFilterMirror().FilterInPlace(source);
    // Clipping to a width of 0 leaves nothing, so the crop falls under the same rule as above and
    // keeps the image at 0 x 3.
    PLFilterCrop(0, 0, 1, 1).FilterInPlace(source);
    EXPECT_EQ(source.Width(), 0);
    EXPECT_EQ(source.Height(), 3);
}
