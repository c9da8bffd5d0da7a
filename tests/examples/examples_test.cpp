// Converts the sample images with each example script through the built pixmill and reads every
// output back: the scripts must do what their names promise on every sample.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLFilterFit.h"
#include "encoder_test_support.h"
#include "pixmill_process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = PIXMILL_EXAMPLES;

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

void Decode(const fs::path& path, PLAnyBmp& bmp) {
    PLAnyBmp decoded;
    PLAnyPicDecoder().DecodeFileInto(path.string(), decoded);
    bmp.CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
}

Rgb At(const PLBmpBase& bmp, int x, int y) {
    const uint8_t* p = bmp.Rows()[y] + 4 * x;
    return {p[2], p[1], p[0]};
}

// What a script must have done to one sample.
using OutputCheck = std::function<void(const PLBmpBase& source, const PLBmpBase& output)>;

struct ScriptCase {
    const char* script;
    OutputCheck check;
};

void ExpectSize(const PLBmpBase& bmp, int width, int height) {
    EXPECT_EQ(bmp.Width(), width);
    EXPECT_EQ(bmp.Height(), height);
}

template <class PixelTest>
void ExpectEveryPixel(const PLBmpBase& bmp, PixelTest test, const char* what) {
    int wrong = 0;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) wrong += test(At(bmp, x, y)) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not " << what;
}

const Rgb kFrame{250, 246, 236};

// The mean of the colour channels' absolute differences between two pictures of one size.
double MeanDifference(const PLBmpBase& a, const PLBmpBase& b) {
    int64_t sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const Rgb p = At(a, x, y), q = At(b, x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    }
    return static_cast<double>(sum) / (3.0 * a.Width() * a.Height());
}

// How much neighbouring pixels differ, over all colour channels: sharpening raises it.
int64_t Detail(const PLBmpBase& bmp) {
    int64_t sum = 0;
    for (int y = 0; y + 1 < bmp.Height(); ++y) {
        for (int x = 0; x + 1 < bmp.Width(); ++x) {
            const Rgb c = At(bmp, x, y), right = At(bmp, x + 1, y), below = At(bmp, x, y + 1);
            for (const Rgb& n : {right, below}) {
                sum += std::abs(c.r - n.r) + std::abs(c.g - n.g) + std::abs(c.b - n.b);
            }
        }
    }
    return sum;
}

const ScriptCase kScriptCases[] = {
    {"thumbnails.fil",
     [](const PLBmpBase& in, const PLBmpBase& out) {
         // Inside 160 x 120 with the picture's own shape, then lightly sharpened: more detail
         // than the fitted picture alone, and close to it on average.
         const PLSize64 size = PLFilterFit::FitSize(in.Width(), in.Height(), 160, 120);
         ExpectSize(out, static_cast<int>(size.width), static_cast<int>(size.height));
         PLAnyBmp fitted;
         PLFilterFit(160, 120).FilterInto(in, fitted);
         if (out.Width() != fitted.Width() || out.Height() != fitted.Height()) return;
         EXPECT_GT(Detail(out), Detail(fitted));
         EXPECT_LT(MeanDifference(out, fitted), 2.0);
     }},
    {"grey_and_turned.fil",
     [](const PLBmpBase& in, const PLBmpBase& out) {
         ExpectSize(out, in.Height(), in.Width());
         ExpectEveryPixel(out, [](Rgb c) { return c.r == c.g && c.g == c.b; }, "grey");
     }},
    {"warm_tint.fil",
     [](const PLBmpBase& in, const PLBmpBase& out) {
         ExpectSize(out, in.Width(), in.Height());
         ExpectEveryPixel(out, [](Rgb c) { return c.r >= c.g && c.g >= c.b; }, "warm");
     }},
    {"crop_and_frame.fil",
     [](const PLBmpBase& in, const PLBmpBase& out) {
         ExpectSize(out, 280, 200);
         if (out.Width() != 280 || out.Height() != 200) return;
         for (const auto& [x, y] : {std::pair{0, 0}, {279, 199}, {4, 100}, {275, 100}, {140, 3},
                                    {140, 196}}) {
             EXPECT_EQ(At(out, x, y), kFrame) << "frame at " << x << ", " << y;
         }
         // Inside the frame: the source, moved by the crop's corner (20, 20).
         for (const auto& [x, y] : {std::pair{8, 8}, {140, 100}, {271, 191}}) {
             EXPECT_EQ(At(out, x, y), At(in, x + 20, y + 20)) << "picture at " << x << ", " << y;
         }
     }},
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script; }

class ExampleScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ExampleScripts, ConvertEverySample) {
    const ScriptCase& c = GetParam();
    TempFolder out;
    const ProcessResult run = RunProcess({PIXMILL_EXE, (kExamples / "images").string(),
                                          out.Path().string(), "-png",
                                          (kExamples / "scripts" / c.script).string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    int samples = 0;
    for (const auto& entry : fs::directory_iterator(kExamples / "images")) {
        ++samples;
        SCOPED_TRACE(entry.path().filename().string());
        const fs::path output = out.Path() / entry.path().filename().replace_extension(".png");
        ASSERT_TRUE(fs::is_regular_file(output)) << output;
        PLAnyBmp source, converted;
        Decode(entry.path(), source);
        Decode(output, converted);
        c.check(source, converted);
    }
    EXPECT_GE(samples, 4);
}

INSTANTIATE_TEST_SUITE_P(, ExampleScripts, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                             std::string name = fs::path(info.param.script).stem().string();
                             std::erase(name, '_');
                             return name;
                         });

// Every sample stays small, so that the repository and the "Try it" commands stay quick, and
// each is in a format of its own.
TEST(ExampleImages, SmallAndOfDifferentFormats) {
    std::map<std::string, int> extensions;
    for (const auto& entry : fs::directory_iterator(kExamples / "images")) {
        EXPECT_LE(fs::file_size(entry.path()), 60u * 1024) << entry.path();
        ++extensions[entry.path().extension().string()];
    }
    EXPECT_GE(extensions.size(), 4u);
    for (const auto& [extension, count] : extensions) EXPECT_EQ(count, 1) << extension;
}

}  // namespace
