// What the HEIF reader does beyond the plain fixtures: the metadata items, an Exif orientation
// that the file's own transformations make moot, and the error codes of broken files.
#include <gtest/gtest.h>

#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"
#include "metadata_fields.h"
#include "test_images.h"

namespace {

TEST(HeifReader, HandsOnProfileExifAndXmp) {
    for (const char* file : {"heif/photo.heic", "heif/photo.avif"}) {
        SCOPED_TRACE(file);
        PLAnyBmp bmp;
        PLAnyPicDecoder decoder;
        decoder.DecodeFileInto(DataPath(file), bmp);
        EXPECT_EQ(decoder.Metadata().icc, ReadBytes(DataPath("metadata/wide_rgb.icc")));
        const MetadataFields fields = ReadFields(decoder.Metadata());
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        EXPECT_EQ(fields.model, "Test Body 1");
        EXPECT_TRUE(fields.xmpCreator);
        EXPECT_TRUE(decoder.Metadata().warning.empty()) << decoder.Metadata().warning;
    }
}

// o6.avif holds the 40 x 24 picture with a quarter turn in its transformations and Exif
// Orientation 6 beside them: it is turned once, and the carried Exif says 1 so that no later
// reader turns it again.
TEST(HeifReader, ExifOrientationIsNotAppliedAgain) {
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    decoder.DecodeUprightInto(DataPath("heif/o6.avif"), bmp, {});
    EXPECT_EQ(decoder.Orientation().value, 1);
    EXPECT_FALSE(decoder.Turned());
    EXPECT_EQ(bmp.Width(), 24);
    EXPECT_EQ(bmp.Height(), 40);
    ASSERT_FALSE(decoder.Metadata().exif.empty());
    EXPECT_EQ(ReadFields(decoder.Metadata()).orientation, 1);
}

TEST(HeifReader, BrokenFilesGiveTheirCodes) {
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"hostile/heif_truncated.heic", PL_ERR_END_OF_FILE},
        {"hostile/heif_box_length.avif", PL_ERR_FORMAT_UNKNOWN},
        {"hostile/heif_huge.avif", PL_ERR_NO_MEMORY},
        {"hostile/heif_size_mismatch.avif", PL_ERR_FORMAT_UNKNOWN},
    };
    for (const Case& c : cases) {
        PLAnyBmp bmp;
        try {
            PLAnyPicDecoder().DecodeFileInto(DataPath(c.file), bmp);
            ADD_FAILURE() << c.file << " decoded";
        } catch (const PLTextException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.file << ": " << e.Text();
        }
    }
}

}  // namespace
