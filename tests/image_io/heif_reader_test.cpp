// What the HEIF reader does beyond the plain fixtures and the metadata (metadata_test): an Exif
// orientation that the file's own transformations make moot, and the error codes of broken
// files.
#include <gtest/gtest.h>

#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "metadata_fields.h"
#include "test_images.h"

namespace {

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
        const PLTextException e = DecodeFileError(DataPath(c.file), bmp);
        EXPECT_EQ(e.Code(), c.code) << c.file << ": " << e.Text();
    }
}

}  // namespace
