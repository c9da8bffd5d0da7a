// What the writers do with the metadata they are given: the profile must match what is written,
// and blocks a format cannot hold are left out with a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <typeinfo>
#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLJPEGEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "encoder_test_support.h"

namespace {

// Gives the whole file as bytes, read as binary so that nothing is translated on the way.
std::vector<uint8_t> Fixture(const char* name) {
    const std::string path = std::string(PIXMILL_IMAGE_IO_DATA) + "/metadata/" + name;
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // The result of fgetc is kept in an int so that a byte of 0xFF, which is 255 here, stays
        // distinct from EOF, which is negative.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// A real profile for RGB and grey; for another space, the RGB one relabelled (the writers look
// no further than the header).
std::vector<uint8_t> Profile(const char space[4]) {
    if (std::string(space) == "GRAY") return Fixture("grey.icc");
    std::vector<uint8_t> icc = Fixture("wide_rgb.icc");
    // An ICC header holds its colour space as four characters at bytes 16 to 19, padded with a
    // blank. "CMYK" therefore replaces "RGB ", and the rest of the profile stays as it was.
    std::copy(space, space + 4, icc.begin() + 16);
    return icc;
}

// Each case goes through three writers and back through our decoder. The two outcomes are tied
// together: keeping the profile can decide whether a grey picture is stored as grey.
TEST(MetadataWriters, TheProfileMatchesTheWrittenColours) {
    struct Case {
        const char* space;
        bool greyPicture;
        bool profileWritten, writtenGrey;
    };
    // A grey picture with an RGB profile gives up grey storage to keep the profile. With a CMYK
    // one the profile is dropped, and the picture can be stored as grey again.
    const Case cases[] = {
        {"RGB ", false, true, false},
        {"RGB ", true, true, false},  // kept in colour, so that the profile stays valid
        {"GRAY", true, true, true},
        {"GRAY", false, false, false},
        {"CMYK", false, false, false},
        {"CMYK", true, false, true},
    };
    TempFolder folder;
    // The name has no extension and serves every format in turn, so the decoder has to tell them
    // apart by content.
    const std::string path = folder.File("out");
    for (const Case& c : cases) {
        PLImageMetadata metadata;
        metadata.icc = Profile(c.space);
        PLAnyBmp bmp;
        if (c.greyPicture) {
            FillGreyRamp(bmp);
        } else {
            FillTestImage(bmp, 4, 3);
        }
        const std::unique_ptr<PLPicEncoder> encoders[] = {std::make_unique<PLPNGEncoder>(),
                                                          std::make_unique<PLJPEGEncoder>(),
                                                          std::make_unique<PLTIFFEncoder>()};
        for (const auto& encoder : encoders) {
            SCOPED_TRACE(std::string(c.space) + (c.greyPicture ? " grey " : " colour ") +
                         typeid(*encoder).name());
            encoder->SetMetadata(&metadata);
            EncodeToFile(*encoder, bmp, path);
            PLAnyBmp back;
            PLAnyPicDecoder decoder;
            decoder.DecodeFileInto(path, back);
            EXPECT_EQ(decoder.Metadata().icc.empty(), !c.profileWritten);
            // L8 after decoding shows that the file itself was stored as grey.
            EXPECT_EQ(back.Format() == PLPixelFormat::L8, c.writtenGrey);
        }
    }
}

// A JPEG marker segment gives its length in 16 bits, and that length counts its own two bytes, so
// at most 65533 bytes of data fit. Both blocks here have 70000.
TEST(MetadataWriters, JpegLeavesOutBlocksBeyondOneMarker) {
    PLImageMetadata metadata;
    metadata.xmp.assign(70000, ' ');
    metadata.exif.assign(70000, 0);
    PLAnyBmp bmp;
    FillTestImage(bmp, 4, 3);
    PLJPEGEncoder encoder;
    encoder.SetMetadata(&metadata);
    TempFolder folder;
    const std::string path = folder.File("out");
    EncodeToFile(encoder, bmp, path);
    // Both names must be in the one warning text, so reporting the second block must not replace
    // the report of the first.
    EXPECT_NE(encoder.Warning().find("Exif"), std::string::npos) << encoder.Warning();
    EXPECT_NE(encoder.Warning().find("XMP"), std::string::npos) << encoder.Warning();
    PLAnyBmp back;
    PLAnyPicDecoder decoder;
    // Decoding must also succeed, which shows that the file stays readable without the two blocks.
    decoder.DecodeFileInto(path, back);
    EXPECT_TRUE(decoder.Metadata().xmp.empty());
    EXPECT_TRUE(decoder.Metadata().exif.empty());
}

}  // namespace
