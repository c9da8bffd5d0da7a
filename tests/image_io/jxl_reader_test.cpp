// What the JPEG XL reader does beyond the plain fixtures and the metadata (metadata_test): a
// picture without a profile, the codestream's orientation, boxes after the codestream and the
// error codes of broken files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLDataSource.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "metadata_fields.h"
#include "test_images.h"

namespace {

// The profile and metadata boxes of a photo: metadata_test. A plain sRGB picture carries no
// profile of its own.
TEST(JxlReader, PlainSrgbPictureHasNoProfile) {
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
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
        // libjxl reports some failures on stderr; a file that merely ends early must not get
        // that far.
        testing::internal::CaptureStderr();
        const PLTextException e = DecodeFileError(DataPath(c.file), bmp);
        EXPECT_EQ(e.Code(), c.code) << c.file << ": " << e.Text();
        const std::string printed = testing::internal::GetCapturedStderr();
        if (c.code == PL_ERR_END_OF_FILE) {
            EXPECT_EQ(printed, "") << c.file;
        }
    }
}

std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& body, uint32_t size) {
    std::vector<uint8_t> out{uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
                             uint8_t(size)};
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& body) {
    return Box(type, body, static_cast<uint32_t>(8 + body.size()));
}

// Only closing the input tells libjxl where a box after the codestream ends; the reader must
// tell a complete file from one cut in or just before that box without libjxl printing.
TEST(JxlReader, BoxesAfterTheImageCompleteOrCut) {
    const std::vector<uint8_t> codestream = ReadBytes(DataPath("jxl/lossless.jxl"));
    // An Exif block: offset 0, then a big-endian TIFF header and one entry, orientation 1.
    const std::vector<uint8_t> exif{0,    0, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01,
                                    0x12, 0, 3, 0, 0,   0,   1, 0,  1, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> head = Box("JXL ", {'\r', '\n', 0x87, '\n'});
    for (const auto& part : {Box("ftyp", {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '}),
                             Box("jxlc", codestream)}) {
        head.insert(head.end(), part.begin(), part.end());
    }
    const auto join = [&](const std::vector<uint8_t>& tail, size_t cut) {
        std::vector<uint8_t> file = head;
        file.insert(file.end(), tail.begin(), tail.end() - cut);
        return file;
    };

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool complete;
    };
    const Case cases[] = {
        {"no box after", head, true},
        {"Exif box after", join(Box("Exif", exif), 0), true},
        {"Exif box running to the end", join(Box("Exif", exif, 0), 0), true},
        {"Exif box cut", join(Box("Exif", exif), 5), false},
        {"Exif box header cut", join(Box("Exif", exif), exif.size() + 3), false},
    };
    for (const Case& c : cases) {
        PLAnyBmp bmp;
        PLAnyPicDecoder decoder;
        PLDataSource source(c.file.data(), c.file.size());
        testing::internal::CaptureStderr();
        try {
            decoder.DecodeSourceInto(source, "boxes.jxl", bmp);
            EXPECT_TRUE(c.complete) << c.name << " decoded";
            EXPECT_EQ(decoder.Metadata().exif.empty(), c.file.size() == head.size())
                << c.name << ": " << decoder.Metadata().warning;
        } catch (const PLTextException& e) {
            EXPECT_FALSE(c.complete) << c.name << ": " << e.Text();
            EXPECT_EQ(e.Code(), PL_ERR_END_OF_FILE) << c.name << ": " << e.Text();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    }
}

}  // namespace
