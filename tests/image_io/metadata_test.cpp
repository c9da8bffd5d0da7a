// What the readers keep beside the pixels, and how it is made to fit a changed picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLImageMetadata.h"
#include "metadata_fields.h"
#include "srgb_reference.h"

namespace {

const std::string kDir = std::string(PIXMILL_IMAGE_IO_DATA) + "/metadata/";

// Decodes with the default options and hands back only the metadata; the picture is dropped. The
// Exif block still holds the stored orientation, since fitting it to the picture is the separate
// step PLFitMetadataToPicture.
PLImageMetadata Read(const std::string& name, std::string* warning = nullptr) {
    PLAnyPicDecoder decoder;
    PLAnyBmp bmp;
    const std::string w = decoder.DecodeUprightInto(kDir + name, bmp, {});
    if (warning) *warning = w;
    return decoder.Metadata();
}

TEST(Metadata, EachReaderKeepsProfileExifXmpAndIptc) {
    const std::vector<uint8_t> profile = ReadBytes(kDir + "wide_rgb.icc");
    // Without this, a missing reference file would match a reader that lost the profile: both
    // would be empty.
    ASSERT_FALSE(profile.empty());
    for (const char* name : {"photo.jpg", "photo.png", "photo.tif"}) {
        SCOPED_TRACE(name);
        std::string warning;
        const PLImageMetadata m = Read(name, &warning);
        EXPECT_EQ(warning, "");
        EXPECT_EQ(m.icc, profile);
        ExpectFixtureFields(ReadFields(m));
    }
}

// The newer formats' readers keep no IPTC block; the rest of the photo's metadata comes through.
TEST(Metadata, NewerReadersKeepProfileExifAndXmp) {
    const std::vector<uint8_t> profile = ReadBytes(kDir + "wide_rgb.icc");
    for (const char* name :
         {"heif/photo.heic", "heif/photo.avif", "webp/photo.webp", "jxl/photo.jxl"}) {
        SCOPED_TRACE(name);
        // Read is not used here because it looks under metadata/, while these fixtures lie in
        // their formats' own directories.
        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        decoder.DecodeFileInto(std::string(PIXMILL_IMAGE_IO_DATA) + "/" + name, bmp);
        EXPECT_EQ(decoder.Metadata().icc, profile);
        const MetadataFields fields = ReadFields(decoder.Metadata());
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        EXPECT_EQ(fields.model, "Test Body 1");
        EXPECT_TRUE(fields.xmpCreator);
        EXPECT_TRUE(decoder.Metadata().warning.empty()) << decoder.Metadata().warning;
    }
}

// A JPEG marker segment holds less than 64 KB, so a larger profile is split over several.
// Comparing all bytes catches a piece that is lost, repeated or out of order.
TEST(Metadata, ProfileOverManyJpegMarkersIsJoined) {
    EXPECT_EQ(Read("big_profile.jpg").icc, ReadBytes(kDir + "big_rgb.icc"));
}

// Runs with and without turning, as the damaged block must give one message either way. A ';' in
// the text is taken as the sign of a second message. The profile and the XMP packet must survive
// the loss of the Exif block.
TEST(Metadata, UnreadableExifIsReportedOnceAndLeftOut) {
    for (const bool autoOrient : {true, false}) {
        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        const std::string warning =
            decoder.DecodeUprightInto(kDir + "bad_exif.jpg", bmp, {.autoOrient = autoOrient});
        EXPECT_NE(warning, "");
        EXPECT_EQ(warning.find(';'), std::string::npos) << warning;
        EXPECT_TRUE(decoder.Metadata().exif.empty());
        EXPECT_FALSE(decoder.Metadata().icc.empty());
        EXPECT_TRUE(ReadFields(decoder.Metadata()).xmpCreator);
    }
}

TEST(Metadata, ExifIsEditedOnlyForAChangedPicture) {
    const PLImageMetadata stored = Read("o6_thumb.jpg");
    // The later checks for orientation 1 and no thumbnail prove something only if the file starts
    // with orientation 6 and a thumbnail.
    ASSERT_EQ(ReadFields(stored).orientation, 6);
    ASSERT_TRUE(ReadFields(stored).thumbnail);

    // PLFitMetadataToPicture edits its argument in place, so each case starts from a fresh copy of
    // the stored blocks.
    PLImageMetadata m = stored;
    EXPECT_EQ(PLFitMetadataToPicture(m, {.turned = false, .changed = false, .width = 6, .height = 8}),
              "");
    // Compares bytes and not fields, so even a harmless re-encoding of the block would fail.
    EXPECT_EQ(m.exif, stored.exif);

    m = stored;
    // The 6 x 8 picture has become 8 x 6. Orientation must now be 1, or a viewer would turn the
    // upright pixels again, and the old thumbnail no longer shows this picture.
    EXPECT_EQ(PLFitMetadataToPicture(m, {.turned = true, .changed = true, .width = 8, .height = 6}),
              "");
    MetadataFields f = ReadFields(m);
    EXPECT_EQ(f.orientation, 1);
    EXPECT_FALSE(f.thumbnail);
    EXPECT_EQ(f.pixelX, 8);
    EXPECT_EQ(f.pixelY, 6);
    EXPECT_EQ(f.make, "Pixmill Cameras");

    // Filtered but not turned: the orientation stays, the rest follows the picture.
    m = stored;
    PLFitMetadataToPicture(m, {.turned = false, .changed = true, .width = 3, .height = 4});
    f = ReadFields(m);
    // The pixels still lie as stored, so a viewer needs the 6 to show them upright.
    EXPECT_EQ(f.orientation, 6);
    EXPECT_FALSE(f.thumbnail);
    EXPECT_EQ(f.pixelX, 3);
}

TEST(Metadata, StripKeepsOnlyTheProfile) {
    PLImageMetadata m = Read("photo.jpg");
    PLFitMetadataToPicture(m, {.strip = true});
    // The profile stays because the pixel values have their meaning only together with it.
    EXPECT_FALSE(m.icc.empty());
    EXPECT_TRUE(m.exif.empty());
    EXPECT_TRUE(m.xmp.empty());
    EXPECT_TRUE(m.iptc.empty());
}

TEST(Metadata, HostileBlocksAreDroppedNotTrusted) {
    PLImageMetadata m;
    // A little-endian TIFF header whose directory offset, 0xffffffff, points far beyond these
    // eight bytes.
    m.exif = {'I', 'I', 42, 0, 0xff, 0xff, 0xff, 0xff};
    // The picture is marked as changed because an unchanged one keeps its Exif bytes as they are.
    // The non-empty result is the warning.
    EXPECT_NE(PLFitMetadataToPicture(m, {.turned = true, .changed = true, .width = 1, .height = 1}),
              "");
    EXPECT_TRUE(m.exif.empty());
    // A resource header that promises 0xffffffff bytes when none follow.
    const uint8_t resources[] = {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_TRUE(PLIptcFromResources(resources, sizeof resources).empty());
    // The same lie in an IPTC dataset: a size field of 0xffff with no data behind it.
    EXPECT_TRUE(PLResourcesFromIptc({0x1c, 2, 80, 0xff, 0xff}).empty());
}

// The colour step on the decoded picture: a usable profile is applied only when asked, a broken
// one is dropped with a warning, and a picture without one is left alone.
TEST(Metadata, ColourStepAppliesKeepsOrDropsTheProfile) {
    const std::vector<uint8_t> profile = ReadBytes(kDir + "wide_rgb.icc");
    struct Case {
        const char* file;
        bool toSrgb;
        bool converted;  // the pixels are the profile's sRGB conversion
        bool keepsIcc;   // the profile is left to travel
        bool warns;
    };
    // The damaged profile warns whether or not sRGB is asked for, and o6_thumb.jpg, which has no
    // profile, gives neither a conversion nor a warning.
    const Case cases[] = {
        {"photo.jpg", false, false, true, false},
        {"photo.jpg", true, true, false, false},
        {"photo.png", true, true, false, false},
        {"photo.tif", true, true, false, false},
        {"bad_profile.jpg", false, false, false, true},
        {"bad_profile.jpg", true, false, false, true},
        {"o6_thumb.jpg", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.toSrgb ? " to sRGB" : ""));
        PLAnyBmp decoded;
        // The same file decoded without the colour step, as the reference for unconverted pixels.
        PLAnyPicDecoder().DecodeFileInto(kDir + c.file, decoded, PLPixelFormat::A8R8G8B8);

        PLAnyPicDecoder decoder;
        PLAnyBmp bmp;
        // Turning is off so that o6_thumb.jpg keeps the same width and height as the reference;
        // otherwise the pixels could not be compared one to one.
        const std::string warning = decoder.DecodeUprightInto(
            kDir + c.file, bmp, {.autoOrient = false, .toSrgb = c.toSrgb});
        EXPECT_EQ(warning, c.warns ? "colour profile ignored (the colour profile is damaged)" : "");
        // A converted picture must lose its profile too, or a viewer would apply it a second time
        // to sRGB pixels.
        EXPECT_EQ(decoder.Metadata().icc.empty(), !c.keepsIcc);
        EXPECT_FALSE(decoder.Metadata().exif.empty());  // only the profile is the step's

        PLAnyBmp shown;
        shown.CopyFrom(bmp, PLPixelFormat::A8R8G8B8);
        if (c.converted) {
            // The expectation is built from wide_rgb.icc, so this holds only for fixtures that
            // embed that very profile.
            const std::unique_ptr<PLAnyBmp> expected = SrgbReference(profile, decoded);
            ExpectSameColours(shown, *expected);
            // The wide profile moves colours: the match above says more than "left alone".
            bool moved = false;
            // Compares 4 bytes a pixel and leaves out whatever padding a row may have. One
            // differing row is enough.
            for (int y = 0; y < decoded.Height(); ++y) {
                moved |=
                    std::memcmp(expected->Rows()[y], decoded.Rows()[y], 4 * decoded.Width()) != 0;
            }
            EXPECT_TRUE(moved);
        } else {
            ExpectSameColours(shown, decoded);
        }
    }
}

// Pixels the conversion does not take directly are widened first, not refused.
TEST(Metadata, ColourStepWidensSixteenBitPixels) {
    PLAnyBmp bmp;
    bmp.Allocate(5, 3, PLPixelFormat::R5G6B5);
    for (int y = 0; y < bmp.Height(); ++y) {
        // Two bytes a pixel, so 10 bytes for each row of 5. The cast wraps: row 2, byte 9 gives
        // 142 + 261 = 403, stored as 147.
        for (int i = 0; i < 2 * bmp.Width(); ++i)
            bmp.Rows()[y][i] = static_cast<uint8_t>(y * 71 + i * 29);
    }
    // Must be copied before PrepareColour, which replaces the pixels of bmp; the reference starts
    // from these unconverted colours.
    PLAnyBmp wide;
    wide.CopyFrom(bmp, PLPixelFormat::A8R8G8B8);
    PLImageMetadata m;
    m.icc = ReadBytes(kDir + "wide_rgb.icc");
    EXPECT_EQ(PLAnyPicDecoder::PrepareColour(bmp, m, true), "");
    // The 16-bit bitmap itself comes back in the wider format, so a caller must not rely on the
    // format it passed in.
    EXPECT_EQ(bmp.Format(), PLPixelFormat::X8R8G8B8);
    EXPECT_TRUE(m.icc.empty());
    PLAnyBmp shown;
    shown.CopyFrom(bmp, PLPixelFormat::A8R8G8B8);
    ExpectSameColours(shown, *SrgbReference(ReadBytes(kDir + "wide_rgb.icc"), wide));
}

}  // namespace
