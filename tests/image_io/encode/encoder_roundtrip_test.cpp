/*
 * Writes generated bitmaps to temporary files and reads them back through reference readers or as
 * raw bytes, so that an encoder's mistake cannot be hidden by a matching one in our own reader.
 * PNG and TIFF run from tables of cases and must return exact pixels; JPEG is held to error
 * limits, and BMP is checked byte by byte. The remaining tests cover grey detection, byte order,
 * rejected formats and write errors. Most go through EncodeToFile, while the full-disk test drives
 * a sink itself because it inspects the sink's error afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PLBmpEncoder.h"
#include "PLHEIFEncoder.h"
#include "PLJPEGEncoder.h"
#include "PLJXLEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "PLTextException.h"
#include "PLWEBPEncoder.h"
#include "encoder_test_support.h"
#include "reference_readers.h"

namespace {

// A file that cannot be opened gives an empty vector, not an exception, so callers check the size
// before they index.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bitmap lies B, G, R[, A] and the decoded image R, G, B[, A], hence the crossed indices 0 and
// 2. A failed ASSERT leaves only this function; the calling test carries on.
void ExpectExactPixels(const PLBmpBase& bmp, const DecodedImage& image, bool withAlpha) {
    ASSERT_EQ(image.width, bmp.Width());
    ASSERT_EQ(image.height, bmp.Height());
    // Grey files must also arrive here expanded to three or four channels, as the offsets below
    // depend on it.
    ASSERT_EQ(image.channels, withAlpha ? 4 : 3);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            const uint8_t* want = BgraAt(bmp, x, y);
            // Rows are packed without padding: in a 97 pixel wide RGB image, pixel (2, 1) starts
            // at (1 * 97 + 2) * 3 = 297.
            const uint8_t* got =
                &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
            ASSERT_EQ(got[0], want[2]) << "red at " << x << "," << y;
            ASSERT_EQ(got[1], want[1]) << "green at " << x << "," << y;
            ASSERT_EQ(got[2], want[0]) << "blue at " << x << "," << y;
            if (withAlpha) {
                ASSERT_EQ(got[3], want[3]) << "alpha at " << x << "," << y;
            }
        }
    }
}

struct LosslessCase {
    const char* name;
    int width, height;
    bool withAlpha;
    // Only the PNG test passes this on; the TIFF cases fill in 0 without effect.
    size_t pieceLimit;      // 0: a piece per row
    bool source24 = false;  // an "R8G8B8" bitmap in place of a 32-bit one
};

// Both branches give the same blue, green and red for a given size; the 24-bit one just drops the
// alpha byte.
void FillCase(PLAnyBmp& bmp, const LosslessCase& c) {
    if (c.source24) {
        FillTestImage24(bmp, c.width, c.height);
    } else {
        FillTestImage(bmp, c.width, c.height);
    }
}

void PrintTo(const LosslessCase& c, std::ostream* os) {
    *os << c.name;
}

class PngRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(PngRoundTrip, ReadsBackExactly) {
    const LosslessCase& c = GetParam();
    TempFolder dir;
    PLAnyBmp bmp;
    FillCase(bmp, c);
    const std::string path = dir.File("out.png");
    // kPieceBytes and 0 take the encoder through different ways of handing over its data; the
    // pixels must be the same for both.
    EncodeToFile(PLPNGEncoder(c.withAlpha, c.pieceLimit), bmp, path);
    // A 24-bit source has no alpha to store, so three channels are expected even when alpha was
    // asked for. Comparing alpha there would read want[3], which is the next pixel's blue.
    ExpectExactPixels(bmp, ReadPngReference(path), c.withAlpha && !c.source24);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, PngRoundTrip,
    ::testing::Values(LosslessCase{"rgb_whole", 97, 61, false, PLPNGEncoder::kPieceBytes},
                      LosslessCase{"rgba_whole", 97, 61, true, PLPNGEncoder::kPieceBytes},
                      LosslessCase{"rgb_row_pieces", 97, 61, false, 0},
                      LosslessCase{"rgba_row_pieces", 300, 250, true, 0},
                      LosslessCase{"one_pixel", 1, 1, false, PLPNGEncoder::kPieceBytes},
                      LosslessCase{"one_column", 1, 40, true, 0},
                      LosslessCase{"bgr24_whole", 97, 61, false, PLPNGEncoder::kPieceBytes, true},
                      LosslessCase{"bgr24_asked_for_alpha", 33, 20, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

class TiffRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(TiffRoundTrip, ReadsBackExactlyWithLzwAndDifferencing) {
    const LosslessCase& c = GetParam();
    TempFolder dir;
    PLAnyBmp bmp;
    FillCase(bmp, c);
    const std::string path = dir.File("out.tif");
    EncodeToFile(PLTIFFEncoder(c.withAlpha), bmp, path);
    const DecodedImage image = ReadTiffReference(path);
    // The pixels would read back the same from an uncompressed file, so the compression and
    // predictor tags need their own checks.
    EXPECT_EQ(image.tiffCompression, 5);  // LZW
    EXPECT_EQ(image.tiffPredictor, 2);    // horizontal differencing
    ExpectExactPixels(bmp, image, c.withAlpha && !c.source24);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, TiffRoundTrip,
    ::testing::Values(LosslessCase{"rgb", 97, 61, false, 0}, LosslessCase{"rgba", 97, 61, true, 0},
                      LosslessCase{"many_strips", 700, 120, false, 0},
                      LosslessCase{"one_pixel", 1, 1, true, 0},
                      LosslessCase{"bgr24", 97, 61, false, 0, true},
                      LosslessCase{"bgr24_asked_for_alpha", 20, 9, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEncoder, BaselineFourTwoZeroWithinTolerance) {
    // The same picture from 4-byte and 3-byte pixels: the limits below must hold whichever step
    // the encoder walks the rows with.
    for (const PLPixelFormat& format : {PLPixelFormat::X8R8G8B8, PLPixelFormat::R8G8B8}) {
        SCOPED_TRACE(format.GetName());
        TempFolder dir;
        PLAnyBmp bmp;
        // A smooth image: JPEG's error there is small and a wrong channel order would be large.
        bmp.Allocate(120, 90, format);
        const int step = format.BitsPerPixel() / 8;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                uint8_t* p = bmp.Rows()[y] + step * x;
                // Over 120 x 90 pixels nothing wraps: blue runs from 40 to 159, green from 100 to
                // 189, red from 220 down to 161. A wrap would make a hard edge and spoil the error
                // limits.
                p[0] = static_cast<uint8_t>(40 + x);       // blue
                p[1] = static_cast<uint8_t>(100 + y);      // green
                p[2] = static_cast<uint8_t>(220 - x / 2);  // red
                // The spare byte of X8R8G8B8 is 0, so an encoder that took it for alpha and
                // blended with it would miss the colours by far.
                if (step == 4) p[3] = 0;
            }
        }
        const std::string path = dir.File("out.jpg");
        EncodeToFile(PLJPEGEncoder(90), bmp, path);
        const DecodedImage image = ReadJpegReference(path);
        EXPECT_FALSE(image.jpegProgressive);
        // Sampling factors of 2 by 2 mean colour at half resolution both ways: 60 x 45 colour
        // samples for 120 x 90 pixels.
        EXPECT_EQ(image.jpegHSamp, 2);
        EXPECT_EQ(image.jpegVSamp, 2);
        ASSERT_EQ(image.width, 120);
        ASSERT_EQ(image.height, 90);
        double sumError = 0;
        int maxError = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                const uint8_t* want = BgraAt(bmp, x, y);
                const uint8_t* got = &image.pixels[(static_cast<size_t>(y) * 120 + x) * 3];
                for (int k = 0; k < 3; ++k) {
                    const int e = std::abs(got[k] - want[2 - k]);
                    sumError += e;
                    maxError = std::max(maxError, e);
                }
            }
        }
        // The mean covers 120 * 90 * 3 = 32400 channel values, so the sum must stay below 48600.
        // The limit on the largest error catches a few bad pixels that the mean would swallow.
        EXPECT_LT(sumError / (120 * 90 * 3), 1.5);
        EXPECT_LE(maxError, 8);
    }
}

TEST(JpegEncoder, QualityChangesTheFileAndIsChecked) {
    TempFolder dir;
    PLAnyBmp bmp;
    FillTestImage(bmp, 64, 64);
    EncodeToFile(PLJPEGEncoder(30), bmp, dir.File("q30.jpg"));
    EncodeToFile(PLJPEGEncoder(95), bmp, dir.File("q95.jpg"));
    EXPECT_LT(ReadBytes(dir.File("q30.jpg")).size(), ReadBytes(dir.File("q95.jpg")).size());
    // The constructor itself throws, before there is a file or a bitmap; 0 and 101 are the nearest
    // values outside the range 1 to 100.
    EXPECT_THROW(PLJPEGEncoder(0), std::invalid_argument);
    EXPECT_THROW(PLJPEGEncoder(101), std::invalid_argument);
}

TEST(BmpEncoder, WritesBottomUpPaddedTwentyFourBit) {
    TempFolder dir;
    PLAnyBmp bmp;
    FillTestImage(bmp, 5, 3);  // 15 bytes a row, padded to 16
    const std::string path = dir.File("out.bmp");
    EncodeToFile(PLBmpEncoder(), bmp, path);
    const std::vector<uint8_t> file = ReadBytes(path);
    // 14 bytes of file header and 40 of info header come before three rows of 16 bytes: 54 + 48 =
    // 102. It is an ASSERT because the reads below index up to the last byte.
    ASSERT_EQ(file.size(), 54u + 16 * 3);
    // BMP fields are little-endian. The top byte is cast before its shift, as a plain byte
    // promotes to int and shifting it by 24 could reach the sign bit.
    auto le32 = [&](size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
               static_cast<uint32_t>(file[at + 3]) << 24;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The offsets read here hold the file size (2), the start of the pixels (10), the info
    // header's size (14), the width (18) and the height (22).
    EXPECT_EQ(le32(2), file.size());
    EXPECT_EQ(le32(10), 54u);
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(le32(18), 5u);
    // A positive height is what marks the rows as stored bottom-up; a top-down file would hold -3.
    EXPECT_EQ(le32(22), 3u);
    EXPECT_EQ(file[28], 24);
    for (int y = 0; y < 3; ++y) {
        // For y = 0 this gives 54 + 2 * 16 = 86, the last row in the file; y = 2 starts right
        // after the headers at 54.
        const size_t rowStart = 54 + static_cast<size_t>(2 - y) * 16;  // bottom row first
        for (int x = 0; x < 5; ++x) {
            const uint8_t* want = BgraAt(bmp, x, y);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(file[rowStart + 3 * x + k], want[k]);
        }
        EXPECT_EQ(file[rowStart + 15], 0) << "padding";
    }
}

// Grey images are stored with one colour channel and read back as the same pixels.
TEST(Encoders, StoreGreyImagesWithOneColourChannel) {
    TempFolder dir;
    PLAnyBmp bmp;
    FillTestImage(bmp, 31, 19);
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 31; ++x) {
            uint8_t* p = bmp.Rows()[y] + 4 * x;
            // Green goes into blue and red while alpha keeps varying, so the picture is grey in
            // its colours only.
            p[0] = p[2] = p[1];
        }
    }
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        EncodeToFile(PLPNGEncoder(alpha), bmp, dir.File("grey.png"));
        const DecodedImage png = ReadPngReference(dir.File("grey.png"));
        // This count describes the file, whereas ExpectExactPixels looks at the expanded pixels;
        // both are needed to show that grey is stored compactly and still reads back right.
        EXPECT_EQ(png.storedColourChannels, 1);
        ExpectExactPixels(bmp, png, alpha);
        EncodeToFile(PLTIFFEncoder(alpha), bmp, dir.File("grey.tif"));
        const DecodedImage tiff = ReadTiffReference(dir.File("grey.tif"));
        EXPECT_EQ(tiff.storedColourChannels, 1);
        ExpectExactPixels(bmp, tiff, alpha);
    }
    EncodeToFile(PLJPEGEncoder(90), bmp, dir.File("grey.jpg"));
    const DecodedImage jpeg = ReadJpegReference(dir.File("grey.jpg"));
    // JPEG is lossy, so only the stored channel count is checked, not exact pixels.
    EXPECT_EQ(jpeg.storedColourChannels, 1);
    // One coloured pixel makes it a colour image again.
    bmp.Rows()[18][4 * 30] ^= 1;
    // The changed pixel is (30, 18), the very last of the 31 x 19 image, and its blue is off by a
    // single level. A grey check that stops early or allows a tolerance would fail here.
    EncodeToFile(PLPNGEncoder(false), bmp, dir.File("colour.png"));
    EXPECT_EQ(ReadPngReference(dir.File("colour.png")).storedColourChannels, 3);
}

TEST(BmpEncoder, TakesTwentyFourBitSources) {
    TempFolder dir;
    PLAnyBmp bmp;
    FillTestImage24(bmp, 7, 2);
    EncodeToFile(PLBmpEncoder(), bmp, dir.File("out.bmp"));
    const std::vector<uint8_t> file = ReadBytes(dir.File("out.bmp"));
    // Seven pixels take 21 bytes, padded to 24. The top row is stored second, which is why the
    // loop below starts at 54 + 24 = 78.
    ASSERT_EQ(file.size(), 54u + 24 * 2);
    for (int x = 0; x < 7; ++x) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(file[54 + 24 + 3 * x + k], BgraAt(bmp, x, 0)[k]);
    }
}

TEST(Encoders, WriteRedBlueExchangedBitmapsAsTheyLie) {
    TempFolder dir;
    PLAnyBmp bmp;
    // FillTestImage writes the same byte positions whatever the format, so this bitmap differs
    // from the usual one in its declared format alone.
    FillTestImage(bmp, 9, 4, PLPixelFormat::A8B8G8R8);
    const std::string path = dir.File("swapped.png");
    EncodeToFile(PLPNGEncoder(false), bmp, path);
    ExpectExactPixels(bmp, ReadPngReference(path), false);  // byte 2 is read as red
}

TEST(Encoders, RejectBitmapsWithoutBytesBlueGreenRed) {
    TempFolder dir;
    PLAnyBmp grey;
    grey.Allocate(4, 4, PLPixelFormat::L8);
    const PLPNGEncoder png;
    const PLJPEGEncoder jpeg;
    const PLTIFFEncoder tiff;
    const PLBmpEncoder bmpEncoder;
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (const PLPicEncoder* encoder :
         {static_cast<const PLPicEncoder*>(&png), static_cast<const PLPicEncoder*>(&jpeg),
          static_cast<const PLPicEncoder*>(&tiff), static_cast<const PLPicEncoder*>(&bmpEncoder)}) {
        try {
            EncodeToFile(*encoder, grey, dir.File("grey"));
            // This failure is not fatal, so the remaining encoders still get their turn.
            ADD_FAILURE() << "no exception";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.Code(), PL_ERR_FORMAT_NOT_SUPPORTED);
        }
    }
}

TEST(Encoders, ReportAFullDisk) {
    // On Linux this device opens normally and then fails each write with ENOSPC, which imitates a
    // full disk without filling one.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    PLAnyBmp bmp;
    FillTestImage(bmp, 300, 200);
    const PLPNGEncoder png;
    const PLJPEGEncoder jpeg;
    const PLTIFFEncoder tiff;
    const PLBmpEncoder bmpEncoder;
    const PLWEBPEncoder webp;
    const PLJXLEncoder jxl;
    const PLHEIFEncoder avif(PLHEIFEncoder::Codec::Av1);
    const PLHEIFEncoder heic(PLHEIFEncoder::Codec::Hevc);
    const PLPicEncoder* encoders[] = {&png, &jpeg, &tiff, &bmpEncoder, &webp, &jxl, &avif, &heic};
    for (size_t i = 0; i < std::size(encoders); ++i) {
        // A small buffer makes the writes fail while the codec is still handing over pieces.
        for (const size_t bufferBytes : {size_t{256 * 1024}, size_t{64}}) {
            SCOPED_TRACE("encoder " + std::to_string(i) + ", buffer " +
                         std::to_string(bufferBytes));
            // Each run gets a new sink, so an error recorded by one encoder cannot pass for the
            // next one's. They share the descriptor, which is closed only after the loops.
            PLFileSink sink(fd, bufferBytes);
            try {
                // For the BMP writer the file would be 54 + 900 * 200 = 180054 bytes, less than
                // the larger buffer's 262144, so an error that shows only once buffered data is
                // written out must be reported too.
                encoders[i]->Encode(bmp, sink);
                ADD_FAILURE() << "no exception";
            } catch (const PLTextException& e) {
                EXPECT_EQ(e.Code(), PL_ERR_ACCESS);
                EXPECT_NE(e.Text().find("No space left on device"), std::string::npos) << e.Text();
            }
            EXPECT_EQ(sink.Error(), ENOSPC);  // what the converter tells a full disk by
        }
    }
    ::close(fd);
}

}  // namespace
