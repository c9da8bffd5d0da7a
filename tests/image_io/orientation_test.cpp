// Photos turned upright by their Exif or TIFF orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLExifOrientation.h"

namespace {

const std::string kDir = std::string(PIXMILL_IMAGE_IO_DATA) + "/orientation/";

// The fixtures' upright picture: 3 x 2 flat blocks of 16 x 16 pixels.
constexpr int kBlock = 16;

void Decode(const std::string& name, PLAnyBmp& bmp, bool autoOrient,
            std::string* warning = nullptr) {
    PLAnyPicDecoder decoder;
    const std::string w = decoder.DecodeUprightInto(kDir + name, bmp, {.autoOrient = autoOrient},
                                                    PLPixelFormat::A8R8G8B8);
    if (warning) *warning = w;
}

// The colour at the centre of each block, row by row: JPEG's error stays small there.
std::vector<int> BlockCentres(const PLBmpBase& bmp) {
    std::vector<int> out;
    for (int by = 0; by < bmp.Height() / kBlock; ++by) {
        for (int bx = 0; bx < bmp.Width() / kBlock; ++bx) {
            const uint8_t* p =
                bmp.Rows()[by * kBlock + kBlock / 2] + 4 * (bx * kBlock + kBlock / 2);
            out.insert(out.end(), {p[0], p[1], p[2]});
        }
    }
    return out;
}

void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_LE(std::abs(actual[i] - expected[i]), 12) << "channel value " << i;
    }
}

std::vector<int> Upright() {
    PLAnyBmp bmp;
    Decode("upright.png", bmp, true);
    EXPECT_EQ(bmp.Width(), 3 * kBlock);
    EXPECT_EQ(bmp.Height(), 2 * kBlock);
    return BlockCentres(bmp);
}

class UprightFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UprightFile, ComesOutAsTheViewerShowsIt) {
    PLAnyBmp bmp;
    std::string warning;
    Decode(GetParam(), bmp, true, &warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(bmp.Width(), 3 * kBlock);
    EXPECT_EQ(bmp.Height(), 2 * kBlock);
    ExpectNear(BlockCentres(bmp), Upright());
}

INSTANTIATE_TEST_SUITE_P(Orientation, UprightFile,
                         ::testing::Values("o1.jpg", "o2.jpg", "o3.jpg", "o4.jpg", "o5.jpg",
                                           "o6.jpg", "o7.jpg", "o8.jpg", "o6.tif", "o6.png"));

TEST(Orientation, WithoutAutoOrientThePixelsStayAsStored) {
    // Orientation 6 stores the picture a quarter turn counter-clockwise: its top-right block
    // comes first.
    for (const char* name : {"o6.jpg", "o6.tif", "o6.png"}) {
        SCOPED_TRACE(name);
        PLAnyBmp bmp;
        PLAnyPicDecoder decoder;
        EXPECT_EQ(decoder.DecodeUprightInto(kDir + name, bmp, {.autoOrient = false},
                                            PLPixelFormat::A8R8G8B8),
                  "");
        EXPECT_EQ(decoder.Orientation().value, 6);
        ASSERT_EQ(bmp.Width(), 2 * kBlock);
        ASSERT_EQ(bmp.Height(), 3 * kBlock);
        const std::vector<int> upright = Upright();
        const std::vector<int> stored = BlockCentres(bmp);
        // Stored block (x, y) is upright block (2 - y, x).
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x) {
                const size_t s = (y * 2 + x) * 3, u = (x * 3 + (2 - y)) * 3;
                ExpectNear({stored.begin() + s, stored.begin() + s + 3},
                           {upright.begin() + u, upright.begin() + u + 3});
            }
        }
    }
}

TEST(Orientation, BrokenExifWarnsAndKeepsThePixelsAsStored) {
    for (const char* name : {"bad_exif.jpg", "bad_exif_count.jpg", "bad_exif.png"}) {
        SCOPED_TRACE(name);
        PLAnyBmp bmp;
        std::string warning;
        Decode(name, bmp, true, &warning);
        EXPECT_NE(warning, "");
        EXPECT_EQ(bmp.Width(), 2 * kBlock);
        EXPECT_EQ(bmp.Height(), 3 * kBlock);
    }
}

// Each orientation on a 3 x 2 picture of distinct pixels a..f, worked out by hand from where the
// Exif value puts the stored first row and column.
TEST(Orientation, EachValueTurnsTheStoredPixelsUpright) {
    // Upright:  a b c
    //           d e f
    const std::vector<uint8_t> upright = {'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case {
        int orientation, width, height;
        const char* stored;
    };
    const Case cases[] = {
        {1, 3, 2, "abcdef"},  // as stored
        {2, 3, 2, "cbafed"},  // mirrored left-right
        {3, 3, 2, "fedcba"},  // half turn
        {4, 3, 2, "defabc"},  // mirrored top-bottom
        {5, 2, 3, "adbecf"},  // transposed: stored rows are upright columns
        {6, 2, 3, "cfbead"},  // upright needs a quarter turn clockwise
        {7, 2, 3, "fcebda"},  // transposed about the other diagonal
        {8, 2, 3, "daebfc"},  // upright needs a quarter turn counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        PLAnyBmp bmp;
        bmp.Allocate(c.width, c.height, PLPixelFormat::A8R8G8B8);
        for (int i = 0; i < c.width * c.height; ++i) {
            uint8_t* p = bmp.Rows()[i / c.width] + 4 * (i % c.width);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(c.stored[i]);
            p[3] = 255;
        }
        PLApplyOrientation(bmp, c.orientation);
        ASSERT_EQ(bmp.Width(), 3);
        ASSERT_EQ(bmp.Height(), 2);
        std::vector<uint8_t> seen;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) seen.push_back(bmp.Rows()[y][4 * x]);
        }
        EXPECT_EQ(seen, upright);
    }
}

TEST(Orientation, HostileExifBlocksGiveAWarningNotAnOrientation) {
    const std::vector<std::vector<uint8_t>> blocks = {
        {},
        {'E', 'x', 'i', 'f', 0, 0},
        {'M', 'M', 0, 42},
        {'I', 'I', 42, 0, 0xff, 0xff, 0xff, 0xff},           // first directory out of the block
        {'M', 'M', 0, 42, 0, 0, 0, 8, 0xff, 0xff, 1, 0x12},  // far more entries than bytes
        std::vector<uint8_t>(kMaxExifBlockBytes + 1, 'I'),
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.size());
        const PLExifOrientation o = PLReadExifOrientation(block.data(), block.size());
        EXPECT_EQ(o.value, 1);
        EXPECT_NE(o.warning, "");
    }
    for (const long value : {0L, 9L, 65535L}) {
        EXPECT_EQ(PLCheckedOrientation(value).value, 1);
        EXPECT_NE(PLCheckedOrientation(value).warning, "");
    }
}

}  // namespace
