// What the WebP reader does beyond the plain fixtures and the metadata (metadata_test): an
// animation's first frame on its canvas, the Exif orientation, and the error codes of broken
// files.
#include <gtest/gtest.h>

#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "test_images.h"

namespace {

TEST(WebPReader, AnimationGivesItsFirstFrameOnATransparentCanvas) {
    const Reference frame = LoadReference("webp/animated_frame1.pam");  // 16 x 12 at (4, 2)
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeFileInto(DataPath("webp/animated.webp"), bmp);
    ASSERT_EQ(bmp.Width(), 24);
    ASSERT_EQ(bmp.Height(), 20);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            // The frame covers columns 4 to 19 and rows 2 to 13 of the 24 x 20 canvas, so there is
            // a margin on all four sides, and a frame placed at the wrong offset cannot match.
            const bool inside = x >= 4 && x < 4 + frame.width && y >= 2 && y < 2 + frame.height;
            const PLPixel32 want = inside ? frame.At(x - 4, y - 2) : PLPixel32(0, 0, 0, 0);
            ASSERT_EQ(PixelAt(bmp, x, y), want) << x << "," << y;
        }
    }
}

TEST(WebPReader, TurnsByTheExifOrientation) {
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    decoder.DecodeUprightInto(DataPath("webp/o6.webp"), bmp, {});
    // Value 6 asks for a quarter turn clockwise. The test checks the value read and the report
    // that a turn was made, not the turned pixels.
    EXPECT_EQ(decoder.Orientation().value, 6);
    EXPECT_TRUE(decoder.Turned());
}

TEST(WebPReader, BrokenFilesGiveTheirCodes) {
    struct Case {
        const char* file;
        int code;
    };
    // An oversized picture has no single code: the huge canvas counts as out of memory, the huge
    // lossless picture as an unknown format and the huge lossy one as an early end of file.
    const Case cases[] = {
        {"hostile/webp_truncated.webp", PL_ERR_END_OF_FILE},
        {"hostile/webp_chunk_length.webp", PL_ERR_FORMAT_UNKNOWN},
        {"hostile/webp_huge_canvas.webp", PL_ERR_NO_MEMORY},
        {"hostile/webp_lossless_huge.webp", PL_ERR_FORMAT_UNKNOWN},
        {"hostile/webp_lossy_huge.webp", PL_ERR_END_OF_FILE},
    };
    for (const Case& c : cases) {
        PLAnyBmp bmp;
        // The exception is kept so that a wrong code is reported together with its text.
        const PLTextException e = DecodeFileError(DataPath(c.file), bmp);
        EXPECT_EQ(e.Code(), c.code) << c.file << ": " << e.Text();
    }
}

}  // namespace
