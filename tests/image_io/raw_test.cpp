// Camera RAW files developed through the reader layer, against LibRaw's own development of the
// same bytes, and told apart from plain TIFF files.
#include <gtest/gtest.h>
#include <libraw.h>
#include <omp.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLDataSource.h"
#include "PLErrorCodes.h"
#include "PLPicType.h"
#include "PLRawDecoder.h"
#include "PLTextException.h"
#include "decode_error.h"
#include "metadata_fields.h"
#include "test_images.h"

namespace {

std::string RawPath(const std::string& name) {
    return DataPath("raw/" + name);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

PLPicType DetectWhole(const std::string& path) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    return DetectFileType(path, bytes.data(), bytes.size());
}

// LibRaw's development with the defaults the reader promises: R, G, B per pixel, upright.
struct Developed {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Developed DevelopWithLibRaw(const std::string& path) {
    std::vector<uint8_t> bytes = FileBytes(path);
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                        LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    raw->imgdata.params.use_camera_wb = 1;
    EXPECT_EQ(raw->open_buffer(bytes.data(), bytes.size()), LIBRAW_SUCCESS);
    EXPECT_EQ(raw->unpack(), LIBRAW_SUCCESS);
    EXPECT_EQ(raw->dcraw_process(), LIBRAW_SUCCESS);
    int rc = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
    Developed out;
    if (!image) return out;
    out.width = image->width;
    out.height = image->height;
    out.rgb.assign(image->data, image->data + image->data_size);
    LibRaw::dcraw_clear_mem(image);
    return out;
}

// The colour at the centre of each quadrant, top left, top right, bottom left, bottom right.
std::vector<int> QuadrantCentres(const PLBmpBase& bmp) {
    std::vector<int> out;
    for (const int y : {bmp.Height() / 4, 3 * bmp.Height() / 4}) {
        for (const int x : {bmp.Width() / 4, 3 * bmp.Width() / 4}) {
            const uint8_t* p = bmp.Rows()[y] + 3 * x;
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    }
    return out;
}

}  // namespace

class RawFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(RawFixture, DevelopsAsLibRawDoes) {
    const std::string path = RawPath(GetParam());
    EXPECT_EQ(DetectWhole(path), PLPicType::Raw);
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    EXPECT_EQ(decoder.DecodeUprightInto(path, bmp, {}), "");
    const Developed expected = DevelopWithLibRaw(path);
    ASSERT_EQ(bmp.Width(), expected.width);
    ASSERT_EQ(bmp.Height(), expected.height);
    ASSERT_EQ(bmp.Format(), PLPixelFormat::R8G8B8);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            const uint8_t* got = bmp.Rows()[y] + 3 * x;
            const uint8_t* want =
                expected.rgb.data() + 3 * (static_cast<size_t>(y) * bmp.Width() + x);
            ASSERT_TRUE(got[2] == want[0] && got[1] == want[1] && got[0] == want[2])
                << "pixel " << x << ", " << y;
        }
    }
    // Already upright: nothing turns it again, and the Exif it carries says so.
    EXPECT_FALSE(decoder.Turned());
    const MetadataFields fields = ReadFields(decoder.Metadata());
    EXPECT_EQ(fields.make, "Pixmill");
    EXPECT_EQ(fields.model, "Test Camera");
    EXPECT_EQ(fields.orientation, 1);
}

INSTANTIATE_TEST_SUITE_P(Dng, RawFixture, ::testing::Values("cfa.dng", "cfa_o6.dng", "linear.dng"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(RawReader, TurnsByTheCamerasOrientationOnce) {
    // cfa_o6.dng stores the scene of cfa.dng turned, with Orientation 6.
    PLAnyBmp stored, upright;
    PLAnyPicDecoder decoder;
    decoder.DecodeUprightInto(RawPath("cfa.dng"), upright, {});
    decoder.DecodeUprightInto(RawPath("cfa_o6.dng"), stored, {});
    ASSERT_EQ(stored.Width(), upright.Width());
    ASSERT_EQ(stored.Height(), upright.Height());
    const std::vector<int> a = QuadrantCentres(stored), b = QuadrantCentres(upright);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(std::abs(a[i] - b[i]), 4) << "value " << i;
    // The quadrants are red, green, blue and grey.
    EXPECT_GT(b[0], b[1] + 100);
    EXPECT_GT(b[4], b[3] + 100);
    EXPECT_GT(b[8], b[6] + 100);
}

TEST(RawReader, PlainTiffFromACameraStaysATiff) {
    const std::string path = RawPath("camera_rgb.tif");
    EXPECT_EQ(DetectWhole(path), PLPicType::Tiff);
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeFileInto(path, bmp);
    EXPECT_EQ(bmp.Width(), 32);
    EXPECT_EQ(bmp.Height(), 24);
}

TEST(RawReader, FirstDirectoryBeyondTheDetectionWindowIsFoundWhenReading) {
    // The DNG's first directory moved past the first 1024 bytes: detection alone sees a TIFF,
    // the read looks at the whole file.
    std::vector<uint8_t> bytes = FileBytes(RawPath("cfa.dng"));
    const uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    const size_t moved = bytes.size() + 2048;
    std::vector<uint8_t> padded = bytes;
    padded.resize(moved, 0);
    padded.insert(padded.end(), bytes.begin() + ifd, bytes.end());
    for (int i = 0; i < 4; ++i) padded[4 + i] = static_cast<uint8_t>(moved >> (8 * i));
    EXPECT_EQ(DetectFileType("x", padded.data(), padded.size()), PLPicType::Tiff);
    PLDataSource source(padded.data(), padded.size());
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeSourceInto(source, "x", bmp);
    EXPECT_EQ(bmp.Width(), 32);
}

TEST(RawReader, BadFilesFailWithLibRawsReason) {
    struct Case {
        const char* name;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"raw_truncated.dng", PL_ERR_END_OF_FILE, "Input/output error"},
        {"raw_strip_offset.dng", PL_ERR_END_OF_FILE, "past the end of the file"},
        {"raw_huge_size.dng", PL_ERR_FORMAT_UNKNOWN, "larger than the file can hold"},
        {"raw_past_ceiling.dng", PL_ERR_NO_MEMORY, ""},
    };
    for (const Case& c : cases) {
        PLAnyBmp bmp;
        const PLTextException e = DecodeFileError(DataPath(std::string("hostile/") + c.name), bmp);
        EXPECT_EQ(e.Code(), c.code) << c.name << ": " << e.Text();
        EXPECT_NE(e.Text().find(c.text), std::string::npos) << e.Text();
    }
}

// Each develop's OpenMP team: its share of the cores among the develops running, at most one
// thread per half million raw pixels, never more than eight.
TEST(RawReader, DevelopTeamFitsTheMachineAndThePicture) {
    struct Case {
        unsigned cores;
        int developing;
        uint64_t pixels;
        int threads;
    };
    const Case cases[] = {
        {16, 1, 24'000'000, 8},   // a large photo alone: capped
        {4, 1, 24'000'000, 4},    // no more than the machine
        {16, 4, 24'000'000, 4},   // four workers share the cores
        {16, 16, 24'000'000, 1},  // a full batch: one thread each
        {16, 40, 24'000'000, 1},  // more develops than cores still get one
        {16, 1, 1'200'000, 2},    // a small picture gains little from more
        {16, 1, 768, 1},          // a tiny one nothing
        {0, 1, 24'000'000, 1},    // cores unknown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PLRawDecoder::DevelopThreads(c.cores, c.developing, c.pixels), c.threads)
            << c.cores << " cores, " << c.developing << " developing, " << c.pixels << " pixels";
    }
}

TEST(RawReader, LeavesTheCallersOpenMpSettingAsItWas) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(3);
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeFileInto(RawPath("cfa.dng"), bmp);
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(DecodeFileError(DataPath("hostile/raw_strip_offset.dng"), bmp).Code(),
              PL_ERR_END_OF_FILE);
    EXPECT_EQ(omp_get_max_threads(), 3);
    omp_set_num_threads(before);
}
