// TIFF files whose samples lie in separate planes decode to exactly the pixels of the same
// picture stored with interleaved samples, and fail the same way when a plane is cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLTextException.h"
#include "test_images.h"

namespace {

// Decodes the fixture and returns the code of the exception it throws (0 when none).
int Decode(const std::string& name, PLAnyBmp& bmp, std::string* text = nullptr) {
    try {
        PLAnyPicDecoder().DecodeFileInto(DataPath(name), bmp);
    } catch (const PLTextException& e) {
        if (text) *text = e.Text();
        return e.Code();
    }
    return 0;
}

}  // namespace

TEST(TiffPlanes, DecodeLikeTheirInterleavedTwin) {
    const struct {
        const char* name;
        const char* format;
    } cases[] = {
        {"rgb8_lzw", "R8G8B8"},      {"rgb8_packbits", "R8G8B8"},
        {"rgb16_none", "R8G8B8"},    {"rgb8_zip_tiles", "R8G8B8"},
        {"rgba8_lzw", "A8R8G8B8"},   {"rgba16_zip_tiles", "A8R8G8B8"},
        {"greya8_none", "A8R8G8B8"}, {"greya16_none", "A8R8G8B8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = std::string("planes_") + c.name;
        PLAnyBmp planes, twin;
        ASSERT_EQ(Decode(base + ".tif", planes), 0);
        ASSERT_EQ(Decode(base + "_contig.tif", twin), 0);
        EXPECT_EQ(planes.Format().GetName(), c.format);
        ASSERT_EQ(planes.Format().GetName(), twin.Format().GetName());
        ASSERT_EQ(planes.Width(), twin.Width());
        ASSERT_EQ(planes.Height(), twin.Height());
        const size_t rowBytes = static_cast<size_t>(planes.RowBytes());
        for (int y = 0; y < planes.Height(); ++y) {
            EXPECT_EQ(std::memcmp(planes.Rows()[y], twin.Rows()[y], rowBytes), 0) << "row " << y;
        }
    }
}

TEST(TiffPlanes, PlaneCutShortFailsLikeAnInterleavedFile) {
    for (const std::string how : {"short", "missing"}) {
        SCOPED_TRACE(how);
        PLAnyBmp bmp;
        std::string text, twinText;
        const int code = Decode("planes_rgb8_lzw_" + how + ".tif", bmp, &text);
        const int twinCode = Decode("planes_rgb8_lzw_contig_" + how + ".tif", bmp, &twinText);
        EXPECT_EQ(twinCode, 2) << twinText;
        EXPECT_EQ(code, twinCode) << text;
        EXPECT_EQ(text.rfind("Decoder error: TIFF decoder: ", 0), 0u) << text;
    }
}
