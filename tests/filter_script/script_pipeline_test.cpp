#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplyFilterChain.h"
#include "FilterScriptParser.h"
#include "PLAnyBmp.h"
#include "PLFilterGrayscale.h"
#include "PLWinBmp.h"
#include "ScriptText.h"
#include "recording_reporter.h"

namespace {

// A 3 x 2 image whose pixels differ in every channel.
void MakeImage(PLBmp& bmp) {
    bmp.Allocate(3, 2, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            reinterpret_cast<PLPixel32*>(bmp.Rows()[y])[x] =
                PLPixel32(40 * x + 10, 90 * y + 5, 200 - 30 * x, 100 + x + y);
        }
    }
}

PLPixel32 At(const PLBmpBase& bmp, int x, int y) {
    return reinterpret_cast<const PLPixel32*>(bmp.Rows()[y])[x];
}

// Script text in, filtered bitmap out, as the preview runs it.
bool RunScript(std::u16string script, PLBmp& bmp, RecordingReporter& reporter) {
    StripScriptText(script);
    FilterChain chain;
    ParseFilterScript(reporter, script, chain);
    const bool ok = ApplyFilterChain(chain, bmp, reporter);
    EXPECT_TRUE(chain.empty());
    return ok;
}

TEST(ScriptPipeline, GrayscaleComesBackAsA8R8G8B8WithTheGreyInEveryColour) {
    PLWinBmp source;
    MakeImage(source);
    PLAnyBmp grey;
    PLFilterGrayscale().FilterInto(source, grey);
    ASSERT_EQ(grey.Format(), PLPixelFormat::L8);

    PLWinBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;
    EXPECT_TRUE(RunScript(u"FILTER_GRAYSCALE();", bmp, reporter));
    EXPECT_TRUE(reporter.messages.empty());
    ASSERT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t g = grey.Rows()[y][x];
            EXPECT_EQ(At(bmp, x, y), PLPixel32(g, g, g, 255)) << x << "," << y;
        }
    }
}

TEST(ScriptPipeline, FlipRgbResultStaysA8B8G8R8) {
    PLWinBmp bmp;
    MakeImage(bmp);
    PLWinBmp original;
    MakeImage(original);
    RecordingReporter reporter;
    EXPECT_TRUE(RunScript(u"FILTER_FLIP_RGB();", bmp, reporter));
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8B8G8R8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const PLPixel32 o = At(original, x, y);
            EXPECT_EQ(At(bmp, x, y), PLPixel32(o.b, o.g, o.r, o.a)) << x << "," << y;
        }
    }
}

TEST(ScriptPipeline, FiltersRunInScriptOrder) {
    PLWinBmp bmp;
    MakeImage(bmp);
    PLWinBmp original;
    MakeImage(original);
    RecordingReporter reporter;
    // Crop keeps the left two columns of the top row; the quarter turn then stands them up.
    EXPECT_TRUE(RunScript(u"FILTER_CROP(0, 0, 2, 1);\nFILTER_ROTATE(1);", bmp, reporter));
    ASSERT_EQ(bmp.Width(), 1);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(At(bmp, 0, 0), At(original, 0, 0));
    EXPECT_EQ(At(bmp, 0, 1), At(original, 1, 0));
}

// A filter whose result is far beyond the bitmap ceiling fails: one message, the rest skipped,
// the image as it was before the failing filter.
TEST(ScriptPipeline, AFailingFilterEndsTheFiltering) {
    PLWinBmp bmp;
    MakeImage(bmp);
    PLWinBmp original;
    MakeImage(original);
    RecordingReporter reporter;
    EXPECT_FALSE(RunScript(
        u"FILTER_CONTRAST(2);FILTER_RESIZE(100000, 100000);FILTER_MIRROR();FILTER_RESIZE(1,1);",
        bmp, reporter));
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"Error in FILTER_CONTRAST", "Error during filtering!"}));
    ASSERT_EQ(bmp.Width(), 3);
    ASSERT_EQ(bmp.Height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(bmp, x, y), At(original, x, y));
    }
}

// Values out of range of the later commands fail as a resize's bad sizes do: one message, the
// image kept; the limits themselves are accepted.
TEST(ScriptPipeline, LaterCommandsRefuseValuesOutOfRangeWhenTheyRun) {
    const char16_t* const refused[] = {
        u"FILTER_FIT(0, 120);",
        u"FILTER_FIT(160, -1);",
        u"FILTER_FIT(100000, 100000);",  // beyond the bitmap ceiling
        u"FILTER_SCALE(0);",
        u"FILTER_SCALE(10001);",
        u"FILTER_SHARPEN(-0.01, 1);",
        u"FILTER_SHARPEN(500.01, 1);",
        u"FILTER_SHARPEN(50, 0.09);",
        u"FILTER_SHARPEN(50, 100.01);",
        u"FILTER_SHARPEN(50, 1e999);",
    };
    for (const char16_t* script : refused) {
        SCOPED_TRACE(std::string(script, script + std::char_traits<char16_t>::length(script)));
        PLWinBmp bmp;
        MakeImage(bmp);
        PLWinBmp original;
        MakeImage(original);
        RecordingReporter reporter;
        EXPECT_FALSE(RunScript(script, bmp, reporter));
        EXPECT_EQ(reporter.messages, std::vector<std::string>{"Error during filtering!"});
        ASSERT_EQ(bmp.Width(), 3);
        ASSERT_EQ(bmp.Height(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) EXPECT_EQ(At(bmp, x, y), At(original, x, y));
        }
    }

    PLWinBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;
    // FILTER_SHARPEN(50); reads as amount 0, radius 50.
    EXPECT_TRUE(RunScript(u"FILTER_SHARPEN(0, 0.1);FILTER_SHARPEN(500, 100);FILTER_SHARPEN(50);"
                          u"FILTER_SCALE(10000);FILTER_SCALE(1);",
                          bmp, reporter));
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
}

}  // namespace
