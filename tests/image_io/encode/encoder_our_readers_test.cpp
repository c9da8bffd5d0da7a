// Each writer's files read back with our own readers (PLAnyPicDecoder).
#include <cstdlib>

#include <gtest/gtest.h>

#include "PLAnyPicDecoder.h"
#include "PLBmpEncoder.h"
#include "PLJPEGEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "encoder_test_support.h"

namespace {

// One writer's settings with what a reading of its file must show. The name serves both as the
// file name in the temporary folder and, with its dot replaced, as the test's name, so it must be
// unique.
struct Case {
    const char* name;
    // Not owned: it points at one of the constants below, which live as long as the program.
    const PLPicEncoder* encoder;
    // When false, decoded alpha must be 255 everywhere, although the lossless source's alpha
    // varies.
    bool keepsAlpha;
    bool lossless;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const PLPNGEncoder kPng(false), kPngAlpha(true);
const PLTIFFEncoder kTiff(false), kTiffAlpha(true);
const PLBmpEncoder kBmp;
const PLJPEGEncoder kJpeg(95);

class OurReaders : public ::testing::TestWithParam<Case> {};

TEST_P(OurReaders, ReadBackTheWrittenPixels) {
    const Case& c = GetParam();
    TempFolder dir;
    PLAnyBmp source;
    if (c.lossless) {
        FillTestImage(source, 41, 27);
    } else {
        // JPEG: smooth content, where its error is small and a channel mix-up is not.
        source.Allocate(48, 32, PLPixelFormat::A8R8G8B8);
        // No channel wraps: blue runs from 30 to 171, green from 200 down to 76, red from 90 to
        // 168.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                uint8_t* p = source.Rows()[y] + 4 * x;
                p[0] = static_cast<uint8_t>(30 + 3 * x), p[1] = static_cast<uint8_t>(200 - 4 * y);
                p[2] = static_cast<uint8_t>(90 + x + y), p[3] = 255;
            }
        }
    }
    const std::string path = dir.File(c.name);
    EncodeToFile(*c.encoder, source, path);
    PLAnyBmp decoded, back;
    PLAnyPicDecoder decoder;
    // The decoder picks the pixel format here; CopyFrom then brings every case to 32 bits, so that
    // the alpha byte read below exists.
    decoder.DecodeFileInto(path, decoded);
    back.CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
    // Sizes must match first, since the loop indexes the decoded bitmap by the source's
    // dimensions.
    ASSERT_EQ(back.Width(), source.Width());
    ASSERT_EQ(back.Height(), source.Height());
    double sum = 0;
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            const uint8_t* want = BgraAt(source, x, y);
            const uint8_t* got = BgraAt(back, x, y);
            for (int k = 0; k < 3; ++k) {
                if (c.lossless) {
                    ASSERT_EQ(got[k], want[k]) << x << "," << y << " byte " << k;
                }
                sum += std::abs(got[k] - want[k]);
            }
            ASSERT_EQ(got[3], c.keepsAlpha ? want[3] : 255) << x << "," << y;
        }
    }
    if (!c.lossless) {
        // The mean is over 48 * 32 * 3 = 4608 channel values, so the summed error must stay below
        // 6912.
        EXPECT_LT(sum / (source.Width() * source.Height() * 3), 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, OurReaders,
                         ::testing::Values(Case{"rgb.png", &kPng, false, true},
                                           Case{"rgba.png", &kPngAlpha, true, true},
                                           Case{"rgb.tif", &kTiff, false, true},
                                           Case{"rgba.tif", &kTiffAlpha, true, true},
                                           Case{"out.bmp", &kBmp, false, true},
                                           Case{"out.jpg", &kJpeg, false, false}),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores:
                             // "rgb.png" becomes "rgb_png".
                             std::string name = info.param.name;
                             for (char& ch : name) ch = ch == '.' ? '_' : ch;
                             return name;
                         });

}  // namespace
