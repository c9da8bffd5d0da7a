// The WebP writer read back by our reader and by Debian's dwebp: exact when lossless, close
// when lossy, alpha kept either way; and the metadata carried into WebP and out of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLJPEGEncoder.h"
#include "PLPNGEncoder.h"
#include "PLWEBPEncoder.h"
#include "decoded_comparison.h"
#include "encoder_test_support.h"
#include "metadata_fields.h"
#include "reference_readers.h"

namespace {

std::string DataFile(const std::string& name) {
    return std::string(PIXMILL_IMAGE_IO_DATA) + "/" + name;
}

struct WebPCase {
    const char* name;
    int width, height;
    bool lossless;
    bool withAlpha;
    bool source24;
};

// googletest finds this through the argument's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo(const WebPCase& c, std::ostream* os) {
    *os << c.name;
}

// Lossless: the test image, hard edges and noise included. Lossy: a smooth one, where the
// error is small and a wrong channel order would be large. Either way alpha varies, with a
// column of fully transparent pixels that keep their colours.
void FillCase(PLAnyBmp& bmp, const WebPCase& c) {
    // A 24-bit bitmap has no alpha byte. Offset 3 of a row would be the first byte of its second
    // pixel, so this case leaves before the loop below.
    if (c.source24) {
        FillTestImage24(bmp, c.width, c.height);
        return;
    }
    FillTestImage(bmp, c.width, c.height);
    if (!c.lossless) FillSmoothColours(bmp);
    // Byte 3 is the alpha of the first pixel in each row. In the 1 x 1 case that makes the whole
    // picture transparent.
    for (int y = 0; y < c.height; ++y) bmp.Rows()[y][3] = 0;
}

class WebPRoundTrip : public ::testing::TestWithParam<WebPCase> {};

// One file is written, then each reading of it is compared with the source bitmap, and finally the
// readings with each other.
TEST_P(WebPRoundTrip, ReadsBackAsWritten) {
    const WebPCase& c = GetParam();
    TempFolder dir;
    PLAnyBmp bmp;
    FillCase(bmp, c);
    const std::string path = dir.File("out.webp");
    EncodeToFile(PLWEBPEncoder(90, c.lossless, c.withAlpha), bmp, path);
    // Alpha is compared only where the source has it and the writer was told to keep it.
    const bool alpha = c.withAlpha && !c.source24;

    std::vector<std::pair<const char*, DecodedImage>> readings = {
        {"ours", ReadWithOurReader(path)}};
    if (HaveDwebp()) readings.emplace_back("dwebp", ReadWebpWithDwebp(path));
    for (const auto& [reader, image] : readings) {
        SCOPED_TRACE(reader);
        const ImageDifference d = CompareWithDecoded(bmp, image, alpha);
        // This holds for lossy files too: WebP keeps alpha in a plane of its own, apart from the
        // lossy colour data, and it is expected back exactly.
        EXPECT_EQ(d.alphaMismatches, 0);
        if (c.lossless) {
            EXPECT_EQ(d.largest, 0);
        } else {
            // The mean is bounded and not the largest difference, since single pixels may stray
            // further in lossy coding.
            EXPECT_LT(d.mean, 3.0);
        }
    }
    if (readings.size() == 2) {
        // The two readers must agree byte for byte even on lossy files, where neither matches the
        // source. As the dwebp reading has four channels, ours must have four as well.
        EXPECT_EQ(readings[0].second.pixels, readings[1].second.pixels);
    }
    // The skip comes last, so that the checks on our own reader have already run.
    if (!HaveDwebp()) GTEST_SKIP() << "dwebp is not installed; read back with our reader only";
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, WebPRoundTrip,
    ::testing::Values(WebPCase{"lossless_rgba", 97, 61, true, true, false},
                      WebPCase{"lossless_rgb", 97, 61, true, false, false},
                      WebPCase{"lossless_from_24_bits", 33, 20, true, false, true},
                      WebPCase{"lossy_rgba", 97, 61, false, true, false},
                      WebPCase{"lossy_rgb", 97, 61, false, false, false},
                      WebPCase{"lossy_one_pixel", 1, 1, false, true, false}),
    [](const ::testing::TestParamInfo<WebPCase>& info) { return std::string(info.param.name); });

// The helper asks for an encoder by quality. Lossless and alpha are off, so quality is all that
// differs between the files.
TEST(WebPWriter, HigherQualityGivesLargerFilesAndCloserPixels) {
    ExpectHigherQualityGivesLargerFilesAndCloserPixels(
        [](int quality) { return std::make_unique<PLWEBPEncoder>(quality, false, false); }, "webp");
}

TEST(WebPWriter, QualityMapsOntoLibwebpsScaleRisingThroughTheMeasuredPoints) {
    EXPECT_FLOAT_EQ(PLWEBPEncoder::WebPQuality(1), 0);
    EXPECT_FLOAT_EQ(PLWEBPEncoder::WebPQuality(90), 84);
    EXPECT_FLOAT_EQ(PLWEBPEncoder::WebPQuality(100), 100);
    // The rise is strict, so no two neighbouring qualities may share a libwebp value.
    for (int q = 2; q <= 100; ++q) {
        EXPECT_GT(PLWEBPEncoder::WebPQuality(q), PLWEBPEncoder::WebPQuality(q - 1)) << q;
    }
}

TEST(WebPWriter, CarriesProfileExifAndXmp) {
    PLAnyBmp photo;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataFile("metadata/photo.jpg"), photo);
    // A copy, because the same decoder later reads the WebP file and its own metadata then
    // describes that file.
    PLImageMetadata metadata = decoder.Metadata();
    // Without IPTC in the source there would be nothing to leave out, and the warning expected
    // below would have no cause.
    ASSERT_FALSE(metadata.iptc.empty());
    TempFolder dir;
    const std::string path = dir.File("out.webp");
    PLWEBPEncoder encoder;
    encoder.SetMetadata(&metadata);
    EncodeToFile(encoder, photo, path);
    // WebP has chunks for a colour profile, Exif and XMP, but none for IPTC.
    EXPECT_NE(encoder.Warning().find("IPTC"), std::string::npos) << encoder.Warning();

    PLAnyBmp back;
    decoder.DecodeFileInto(path, back);
    EXPECT_EQ(decoder.Metadata().icc, metadata.icc);
    // Comparing with the profile's own file as well rules out that both sides are equal only
    // because both are empty or were misread alike.
    EXPECT_EQ(decoder.Metadata().icc, ReadBytes(DataFile("metadata/wide_rgb.icc")));
    EXPECT_EQ(decoder.Metadata().exif, metadata.exif);
    const MetadataFields fields = ReadFields(decoder.Metadata());
    EXPECT_EQ(fields.make, "Pixmill Cameras");
    // Exif stores coordinates as fractions, so the value is compared within a small tolerance.
    EXPECT_NEAR(fields.gpsLatitude, 48.8584, 1e-5);
    EXPECT_TRUE(fields.xmpCreator);
    // The width is enough here: it shows that dwebp still accepts the file with the metadata
    // chunks in it.
    if (HaveDwebp()) {
        EXPECT_EQ(ReadWebpWithDwebp(path).width, photo.Width());
    }
}

// WebP has no grey pixel format, so even a grey picture is written as colour, and a grey profile
// would not match it. PNG, JPEG and TIFF keep the same pairing in the metadata writers' tests.
TEST(WebPWriter, LeavesOutAGreyProfile) {
    PLImageMetadata metadata;
    metadata.icc = ReadBytes(DataFile("metadata/grey.icc"));
    PLAnyBmp bmp;
    FillGreyRamp(bmp);
    PLWEBPEncoder encoder(90, true, false);
    encoder.SetMetadata(&metadata);
    TempFolder dir;
    EncodeToFile(encoder, bmp, dir.File("grey.webp"));
    EXPECT_NE(encoder.Warning().find("grey colour profile"), std::string::npos)
        << encoder.Warning();
    PLAnyBmp back;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(dir.File("grey.webp"), back);
    // The warning alone would not prove the omission, so the file is read back as well.
    EXPECT_TRUE(decoder.Metadata().icc.empty());
}

// The opposite direction: the metadata starts in a WebP file and must survive in formats that wrap
// the blocks differently.
TEST(WebPWriter, WebPMetadataTravelsIntoPngAndJpeg) {
    PLAnyBmp photo;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataFile("webp/photo.webp"), photo);
    // Copied for the same reason as above: the decoder is used again for each written file, while
    // both encoders need the source's metadata.
    const PLImageMetadata metadata = decoder.Metadata();
    TempFolder dir;
    const std::unique_ptr<PLPicEncoder> encoders[] = {std::make_unique<PLPNGEncoder>(),
                                                      std::make_unique<PLJPEGEncoder>()};
    for (const auto& encoder : encoders) {
        encoder->SetMetadata(&metadata);
        const std::string path = dir.File("out");
        EncodeToFile(*encoder, photo, path);
        PLAnyBmp back;
        decoder.DecodeFileInto(path, back);
        EXPECT_EQ(decoder.Metadata().icc, metadata.icc);
        const MetadataFields fields = ReadFields(decoder.Metadata());
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        EXPECT_EQ(fields.dateTimeOriginal, "2021:06:15 10:20:30");
        EXPECT_TRUE(fields.xmpCreator);
    }
}

}  // namespace
