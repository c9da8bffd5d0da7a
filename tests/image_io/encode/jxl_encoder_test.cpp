// The JPEG XL writer read back by our reader and by Debian's djxl: exact when lossless, close
// when lossy, alpha kept either way; and the metadata carried into JPEG XL and out of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLJXLEncoder.h"
#include "decoded_comparison.h"
#include "encoder_test_support.h"
#include "metadata_fields.h"
#include "reference_readers.h"

namespace {

std::string DataFile(const std::string& name) {
    return std::string(PIXMILL_IMAGE_IO_DATA) + "/" + name;
}

struct JxlCase {
    const char* name;
    int width, height;
    bool lossless;
    bool withAlpha;
    bool grey;
};

void PrintTo(const JxlCase& c, std::ostream* os) {
    *os << c.name;
}

// Lossless: the test image, hard edges and noise included. Lossy: a smooth one, where the
// error is small and a wrong channel order would be large. Alpha varies, with a column of
// fully transparent pixels that keep their colours.
void FillCase(PLAnyBmp& bmp, const JxlCase& c) {
    FillTestImage(bmp, c.width, c.height);
    if (!c.lossless) FillSmoothColours(bmp);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width && c.grey; ++x) {
            uint8_t* p = bmp.Rows()[y] + 4 * x;
            p[1] = p[2] = p[0];
        }
        bmp.Rows()[y][3] = 0;
    }
}

class JxlRoundTrip : public ::testing::TestWithParam<JxlCase> {};

TEST_P(JxlRoundTrip, ReadsBackAsWritten) {
    const JxlCase& c = GetParam();
    TempFolder dir;
    PLAnyBmp bmp;
    FillCase(bmp, c);
    const std::string path = dir.File("out.jxl");
    EncodeToFile(PLJXLEncoder(90, c.lossless, c.withAlpha), bmp, path);

    std::vector<std::pair<const char*, DecodedImage>> readings = {
        {"ours", ReadWithOurReader(path)}};
    if (HaveDjxl()) readings.emplace_back("djxl", ReadJxlWithDjxl(path));
    for (const auto& [reader, image] : readings) {
        SCOPED_TRACE(reader);
        const ImageDifference d = CompareWithDecoded(bmp, image, c.withAlpha);
        // libjxl codes alpha at the picture's own distance: exact only when lossless.
        if (c.lossless) {
            EXPECT_EQ(d.largest, 0);
            EXPECT_EQ(d.alphaMismatches, 0);
        } else {
            EXPECT_LT(d.mean, 3.0);
            EXPECT_LT(d.alphaMean, 3.0);
        }
    }
    if (!HaveDjxl()) GTEST_SKIP() << "djxl is not installed; read back with our reader only";
}

INSTANTIATE_TEST_SUITE_P(Encoders, JxlRoundTrip,
                         ::testing::Values(JxlCase{"lossless_rgba", 97, 61, true, true, false},
                                           JxlCase{"lossless_rgb", 97, 61, true, false, false},
                                           JxlCase{"lossless_grey_alpha", 33, 20, true, true, true},
                                           JxlCase{"lossy_rgba", 97, 61, false, true, false},
                                           JxlCase{"lossy_rgb", 97, 61, false, false, false},
                                           JxlCase{"lossy_one_pixel", 1, 1, false, true, false}),
                         [](const ::testing::TestParamInfo<JxlCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JxlWriter, HigherQualityGivesLargerFilesAndCloserPixels) {
    ExpectHigherQualityGivesLargerFilesAndCloserPixels(
        [](int quality) { return std::make_unique<PLJXLEncoder>(quality, false, false); }, "jxl");
}

TEST(JxlWriter, QualityMapsOntoDistanceFallingSteadily) {
    // Measured points, the ends, and halfway between two points.
    EXPECT_FLOAT_EQ(PLJXLEncoder::JxlDistance(90), 1.17f);
    EXPECT_FLOAT_EQ(PLJXLEncoder::JxlDistance(30), 3.84f);
    EXPECT_FLOAT_EQ(PLJXLEncoder::JxlDistance(100), 0.1f);
    EXPECT_FLOAT_EQ(PLJXLEncoder::JxlDistance(1), 25.0f);  // libjxl's largest
    EXPECT_FLOAT_EQ(PLJXLEncoder::JxlDistance(85), (1.49f + 1.17f) / 2);
    for (int q = 2; q <= 100; ++q) {
        EXPECT_LT(PLJXLEncoder::JxlDistance(q), PLJXLEncoder::JxlDistance(q - 1)) << q;
    }
}

TEST(JxlWriter, CarriesProfileExifAndXmp) {
    PLAnyBmp photo;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataFile("metadata/photo.jpg"), photo);
    PLImageMetadata metadata = decoder.Metadata();
    ASSERT_FALSE(metadata.iptc.empty());
    TempFolder dir;
    for (const bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const std::string path = dir.File("out.jxl");
        PLJXLEncoder encoder(90, lossless);
        encoder.SetMetadata(&metadata);
        EncodeToFile(encoder, photo, path);
        EXPECT_NE(encoder.Warning().find("IPTC"), std::string::npos) << encoder.Warning();

        PLAnyBmp back;
        decoder.DecodeFileInto(path, back);
        EXPECT_EQ(decoder.Metadata().exif, metadata.exif);
        const MetadataFields fields = ReadFields(decoder.Metadata());
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        EXPECT_NEAR(fields.gpsLatitude, 48.8584, 1e-5);
        EXPECT_TRUE(fields.xmpCreator);
        if (HaveDjxl()) {
            EXPECT_EQ(ReadJxlWithDjxl(path).width, photo.Width());
        }
        if (lossless) {
            // The pixels stay in the profile's space; the profile goes with them unchanged.
            EXPECT_EQ(decoder.Metadata().icc, metadata.icc);
        } else {
            // libjxl turns a profile it can describe into its own terms and gives back a
            // profile of those: the same colours, not the same bytes.
            EXPECT_EQ(PLProfileSpaceOf(decoder.Metadata().icc), PLProfileSpace::Rgb);
        }
    }
}

}  // namespace
