/*
 * Checks how a filter that supplies one operation gets the other from its base class.
 * TransposeFilter and HugeFilter supply FilterInto and are driven through FilterInPlace;
 * InvertFilter supplies ProcessInPlace, and its FilterInto copies the source and then processes
 * the copy. MakeGradient stores each pixel's coordinates in its colour, so a misplaced pixel can
 * be recognised with At. The tests also cover source and target being one bitmap, and an
 * allocation that fails midway.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "PLAnyBmp.h"
#include "PLFilter.h"
#include "PLInPlaceFilter.h"
#include "PLTextException.h"
#include "PLWinBmp.h"

namespace {

// Plain filter: swaps rows and columns of a 32-bit image, so the size changes.
class TransposeFilter : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override {
        // The target is allocated before the source is read, so the two must be different bitmaps.
        // FilterInPlace has to provide a separate target for this filter.
        target.Allocate(source.Height(), source.Width(), source.Format(), nullptr, 0,
                        source.Resolution());
        for (int y = 0; y < target.Height(); ++y) {
            auto* dst = reinterpret_cast<PLPixel32*>(target.Rows()[y]);
            for (int x = 0; x < target.Width(); ++x) {
                // The target's x selects the source row and its y the source column.
                dst[x] = reinterpret_cast<const PLPixel32*>(source.Rows()[x])[y];
            }
        }
    }
};

// In-place filter: inverts the colour bytes of a 32-bit image.
class InvertFilter : public PLInPlaceFilter {
public:
    void ProcessInPlace(PLBmp& bmp) const override {
        for (int y = 0; y < bmp.Height(); ++y) {
            auto* row = reinterpret_cast<PLPixel32*>(bmp.Rows()[y]);
            for (int x = 0; x < bmp.Width(); ++x) {
                // 255 minus a byte stays within 0 to 255, so nothing wraps. Alpha is left alone.
                row[x].r = 255 - row[x].r;
                row[x].g = 255 - row[x].g;
                row[x].b = 255 - row[x].b;
            }
        }
    }
};

// Plain filter whose result can never be allocated.
class HugeFilter : public PLFilter {
public:
    void FilterInto(const PLBmpBase& source, PLBmp& target) const override {
        // About 2^62 pixels, far more than can be allocated, so the call throws before a pixel is
        // written.
        target.Allocate(INT_MAX, INT_MAX, source.Format());
    }
};

// 3 x 2 image; pixel (x, y) has red x and green y.
template <class Bitmap>
void MakeGradient(Bitmap& bmp) {
    bmp.Allocate(3, 2, PLPixelFormat::A8R8G8B8, nullptr, 0, {7, 8});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            reinterpret_cast<PLPixel32*>(bmp.Rows()[y])[x] = PLPixel32(x, y, 50, 255);
        }
    }
}

PLPixel32 At(const PLBmpBase& bmp, int x, int y) {
    return reinterpret_cast<const PLPixel32*>(bmp.Rows()[y])[x];
}

}  // namespace

TEST(FilterFramework, DefaultFilterInPlaceKeepsWinBmpStorageAtTheNewSize) {
    PLWinBmp bmp;
    MakeGradient(bmp);
    TransposeFilter().FilterInPlace(bmp);
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Height(), 3);
    EXPECT_EQ(bmp.Resolution(), (PLPoint{7, 8}));
    EXPECT_EQ(bmp.GetBMI()->width, 2);
    EXPECT_EQ(bmp.GetBMI()->height, 3);
    // Still bottom-up DIB rows: row 0 is the last in memory.
    EXPECT_EQ(bmp.Rows()[0], bmp.GetBits() + 2 * bmp.RowBytes());
    for (int y = 0; y < 3; ++y) {
        // Pixel (x, y) now holds what was at (y, x), so red carries y and green x.
        for (int x = 0; x < 2; ++x) EXPECT_EQ(At(bmp, x, y), PLPixel32(y, x, 50, 255));
    }
}

TEST(FilterFramework, ApplyingAFilterTwiceAppliesItTwice) {
    PLAnyBmp bmp;
    MakeGradient(bmp);
    const TransposeFilter transpose;
    transpose.FilterInPlace(bmp);
    // The second pass restores the first layout. If one of the two were lost, the width would be
    // 2.
    transpose.FilterInPlace(bmp);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(At(bmp, 2, 1), PLPixel32(2, 1, 50, 255));
}

TEST(FilterFramework, DefaultFilterIntoCopiesThenProcesses) {
    PLWinBmp src;
    MakeGradient(src);
    PLAnyBmp target;
    InvertFilter().FilterInto(src, target);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Resolution(), (PLPoint{7, 8}));
    EXPECT_EQ(At(target, 2, 1), PLPixel32(253, 254, 205, 255));
    // The source must keep its colours: the inversion may touch just the copy.
    EXPECT_EQ(At(src, 2, 1), PLPixel32(2, 1, 50, 255));
}

TEST(FilterFramework, InPlaceFilterIntoItselfBehavesAsFilterInPlace) {
    PLAnyBmp a;
    PLAnyBmp b;
    MakeGradient(a);
    MakeGradient(b);
    const InvertFilter invert;
    invert.FilterInto(a, a);
    invert.FilterInPlace(b);
    for (int y = 0; y < 2; ++y) {
        // 12 bytes are the three pixels of a row.
        EXPECT_EQ(0, std::memcmp(a.Rows()[y], b.Rows()[y], 12));
    }
}

TEST(FilterFramework, FailedAllocationInsideFilterIntoLeavesTheBitmapAsItWas) {
    PLWinBmp bmp;
    MakeGradient(bmp);
    try {
        HugeFilter().FilterInPlace(bmp);
        FAIL() << "no exception";
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.Code(), PL_ERR_NO_MEMORY);
    }
    // The old size and pixels survive, so FilterInPlace may not alter the bitmap until FilterInto
    // has succeeded.
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(At(bmp, 1, 1), PLPixel32(1, 1, 50, 255));
}
