// The AVIF and HEIC writer read back by our reader and by Debian's reference decoders (avifdec
// for AVIF, heif-convert for both): exact when lossless, close when lossy, alpha kept either
// way; and the metadata carried into the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLHEIFEncoder.h"
#include "decoded_comparison.h"
#include "encoder_test_support.h"
#include "metadata_fields.h"
#include "reference_readers.h"

namespace {

using Codec = PLHEIFEncoder::Codec;

std::string DataFile(const std::string& name) {
    return std::string(PIXMILL_IMAGE_IO_DATA) + "/" + name;
}

// "command -v" is answered by the shell without running the tool, and its exit status is 0 only
// when the name is found.
bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A reference decoder's reading, through the PNG it writes.
DecodedImage ReadWithTool(const std::string& tool, const std::string& path) {
    // The tool's name is part of the output name, so two decoders reading one file do not
    // overwrite each other: out.avif gives out.avif.avifdec.png and out.avif.heif-convert.png.
    const std::string png = path + "." + tool + ".png";
    // The single quotes keep a path with spaces together as one argument.
    const std::string command = tool + " '" + path + "' '" + png + "' >/dev/null 2>&1";
    // Without the throw, a failed conversion would show up only later, as a missing PNG.
    if (std::system(command.c_str()) != 0) throw std::runtime_error(tool + " failed on " + path);
    return ReadPngReference(png);
}

struct HeifCase {
    const char* name;
    Codec codec;
    int width, height;
    bool lossless;
    bool withAlpha;
};

void PrintTo(const HeifCase& c, std::ostream* os) {
    *os << c.name;
}

// Lossless: the test image, hard edges and noise included. Lossy: a smooth one, where the
// error is small and a wrong channel order would be large; its alpha is a smooth ramp.
void FillCase(PLAnyBmp& bmp, const HeifCase& c) {
    FillTestImage(bmp, c.width, c.height);
    if (c.lossless) return;
    // This leaves alpha alone, so the loop after it must replace the test image's steep alpha as
    // well.
    FillSmoothColours(bmp);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // At width 97 alpha falls from 255 to 63. Past 128 columns it would wrap (x = 128
            // gives -1, stored as 255) and put a hard edge into the ramp.
            bmp.Rows()[y][4 * x + 3] = static_cast<uint8_t>(255 - 2 * x);
        }
    }
}

class HeifRoundTrip : public ::testing::TestWithParam<HeifCase> {};

TEST_P(HeifRoundTrip, ReadsBackAsWritten) {
    const HeifCase& c = GetParam();
    TempFolder dir;
    PLAnyBmp bmp;
    FillCase(bmp, c);
    const std::string path = dir.File(c.codec == Codec::Av1 ? "out.avif" : "out.heic");
    EncodeToFile(PLHEIFEncoder(c.codec, 90, c.lossless, c.withAlpha), bmp, path);

    // Our own reading is always in the list, so every case checks something even where no
    // reference tool is installed.
    std::vector<std::pair<std::string, DecodedImage>> readings = {
        {"ours", ReadWithOurReader(path)}};
    // heif-convert is tried for both codecs, avifdec for AV1 alone.
    for (const char* tool : {"heif-convert", "avifdec"}) {
        if ((c.codec == Codec::Av1 || std::string(tool) == "heif-convert") && Have(tool)) {
            readings.emplace_back(tool, ReadWithTool(tool, path));
        }
    }
    for (const auto& [reader, image] : readings) {
        SCOPED_TRACE(reader);
        // Without alpha the comparison wants 255 in every pixel, although the source's alpha
        // varies. Lossy alpha may be off by up to 4 levels. A size mismatch returns 255 for the
        // differences and 1 alpha mismatch, so the checks below fail as well.
        const ImageDifference d = CompareWithDecoded(bmp, image, c.withAlpha, c.lossless ? 0 : 4);
        EXPECT_EQ(d.alphaMismatches, 0);
        if (c.lossless) {
            EXPECT_EQ(d.largest, 0);
        } else {
            EXPECT_LT(d.mean, 3.0);
        }
    }
    // The skip comes last so that our own reading has been checked by then; a failure already
    // recorded still counts as a failure.
    if (readings.size() == 1) GTEST_SKIP() << "no reference decoder; read back with ours only";
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, HeifRoundTrip,
    ::testing::Values(HeifCase{"avif_lossless_rgba", Codec::Av1, 97, 61, true, true},
                      HeifCase{"avif_lossless_rgb", Codec::Av1, 97, 61, true, false},
                      HeifCase{"avif_lossy_rgba", Codec::Av1, 97, 61, false, true},
                      HeifCase{"avif_lossy_rgb", Codec::Av1, 97, 61, false, false},
                      HeifCase{"avif_one_pixel", Codec::Av1, 1, 1, false, true},
                      HeifCase{"heic_lossless_rgba", Codec::Hevc, 97, 61, true, true},
                      HeifCase{"heic_lossy_rgb", Codec::Hevc, 97, 61, false, false},
                      HeifCase{"heic_one_pixel", Codec::Hevc, 1, 1, false, true}),
    [](const ::testing::TestParamInfo<HeifCase>& info) { return std::string(info.param.name); });

TEST(HeifWriter, HigherQualityGivesLargerFilesAndCloserPixels) {
    for (const Codec codec : {Codec::Av1, Codec::Hevc}) {
        SCOPED_TRACE(codec == Codec::Av1 ? "AV1" : "HEVC");
        // The helper builds a new encoder for each quality, and here both its size and its pixel
        // comparison must improve strictly from 10 to 50 to 100. Alpha is off, so the sizes
        // reflect the colours alone.
        ExpectHigherQualityGivesLargerFilesAndCloserPixels(
            [codec](int quality) {
                return std::make_unique<PLHEIFEncoder>(codec, quality, false, false);
            },
            "heif");
    }
}

TEST(HeifWriter, QualityMapsOntoLibheifsScaleRising) {
    for (const Codec codec : {Codec::Av1, Codec::Hevc}) {
        EXPECT_EQ(PLHEIFEncoder::CodecQuality(codec, 1), 0);
        EXPECT_EQ(PLHEIFEncoder::CodecQuality(codec, 100), 100);
        // Starts at 2 because each value is compared with the one before. Neighbouring qualities
        // may map to the same number, but none may fall; with the ends fixed at 0 and 100, that
        // keeps all results within this range.
        for (int q = 2; q <= 100; ++q) {
            EXPECT_GE(PLHEIFEncoder::CodecQuality(codec, q),
                      PLHEIFEncoder::CodecQuality(codec, q - 1))
                << q;
        }
    }
}

TEST(HeifWriter, CarriesProfileExifAndXmp) {
    PLAnyBmp photo;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataFile("metadata/photo.jpg"), photo);
    // A copy, because the same decoder reads the written files below and its Metadata() is then
    // used for those.
    PLImageMetadata metadata = decoder.Metadata();
    // The warning checked below needs IPTC data in the source; without this check, a changed photo
    // would make that later failure hard to understand.
    ASSERT_FALSE(metadata.iptc.empty());
    TempFolder dir;
    for (const Codec codec : {Codec::Av1, Codec::Hevc}) {
        const std::string path = dir.File(codec == Codec::Av1 ? "out.avif" : "out.heic");
        SCOPED_TRACE(path);
        PLHEIFEncoder encoder(codec);
        // The encoder is given a pointer, so the metadata is declared outside the loop and
        // outlives each encoder.
        encoder.SetMetadata(&metadata);
        EncodeToFile(encoder, photo, path);
        // The warning is read after encoding and must name IPTC, the block the caller is to be
        // told about.
        EXPECT_NE(encoder.Warning().find("IPTC"), std::string::npos) << encoder.Warning();

        PLAnyBmp back;
        decoder.DecodeFileInto(path, back);
        // Compared with the profile file itself, not with metadata.icc, so a profile already
        // damaged when the JPEG was read would show too.
        EXPECT_EQ(decoder.Metadata().icc, ReadBytes(DataFile("metadata/wide_rgb.icc")));
        EXPECT_EQ(decoder.Metadata().exif, metadata.exif);
        const MetadataFields fields = ReadFields(decoder.Metadata());
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        // EXIF stores latitude as fractions for degrees, minutes and seconds, so the value in
        // degrees is compared with a small tolerance.
        EXPECT_NEAR(fields.gpsLatitude, 48.8584, 1e-5);
        EXPECT_TRUE(fields.xmpCreator);
    }
}

}  // namespace
