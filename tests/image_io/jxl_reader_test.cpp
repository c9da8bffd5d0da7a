// What the JPEG XL reader does beyond the plain fixtures: the colour profile and metadata boxes
// (compressed ones included), the codestream's orientation, and the error codes of broken files.
#include <gtest/gtest.h>

#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"
#include "metadata_fields.h"
#include "test_images.h"

namespace {

TEST(JxlReader, HandsOnProfileExifAndXmp) {
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataPath("jxl/photo.jxl"), bmp);
    EXPECT_EQ(decoder.Metadata().icc, ReadBytes(DataPath("metadata/wide_rgb.icc")));
    const MetadataFields fields = ReadFields(decoder.Metadata());
    EXPECT_EQ(fields.make, "Pixmill Cameras");
    EXPECT_EQ(fields.model, "Test Body 1");
    EXPECT_TRUE(fields.xmpCreator);
    EXPECT_TRUE(decoder.Metadata().warning.empty()) << decoder.Metadata().warning;

    // A plain sRGB picture carries no profile of its own.
    decoder.DecodeFileInto(DataPath("jxl/lossy.jxl"), bmp);
    EXPECT_TRUE(decoder.Metadata().icc.empty());
}

TEST(JxlReader, ReportsTheCodestreamOrientationForTheCallerToApply) {
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(DataPath("jxl/o6.jxl"), bmp);
    EXPECT_EQ(decoder.Orientation().value, 6);
    EXPECT_EQ(bmp.Width(), 32);
    EXPECT_EQ(bmp.Height(), 48);
    EXPECT_FALSE(decoder.Metadata().exif.empty());

    decoder.DecodeUprightInto(DataPath("jxl/o6.jxl"), bmp, {});
    EXPECT_TRUE(decoder.Turned());
    EXPECT_EQ(bmp.Width(), 48);
    EXPECT_EQ(bmp.Height(), 32);
}

TEST(JxlReader, BrokenFilesGiveTheirCodes) {
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"hostile/jxl_truncated.jxl", PL_ERR_END_OF_FILE},
        {"hostile/jxl_box_length.jxl", PL_ERR_END_OF_FILE},
        {"hostile/jxl_huge_size.jxl", PL_ERR_NO_MEMORY},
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
