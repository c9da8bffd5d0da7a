// Runs the built pixmill with recipes on small trees of real images: one recipe run writes
// exactly what single runs of its outputs write.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PLAnyBmp.h"
#include "PLJPEGEncoder.h"
#include "PLPNGEncoder.h"
#include "encoder_test_support.h"
#include "pixmill_process.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

ProcessResult Pixmill(std::vector<std::string> args) {
    args.insert(args.begin(), PIXMILL_EXE);
    args.push_back("--progress=none");
    return RunProcess(args);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A source tree of photos in two folders, and a recipe of three outputs beside its scripts.
class RecipeRun : public ::testing::Test {
protected:
    // Runs before each test, on a folder of that test's own. The four names differ even without
    // their extensions, so a run to one format makes a.png, b.png, trip/c.png and trip/d.png
    // without a clash.
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.png", "trip/c.jpg", "trip/d.png"}) {
            PLAnyBmp bmp;
            FillTestImage(bmp, 48, 32);
            const fs::path path = In() / name;
            fs::create_directories(path.parent_path());
            if (path.extension() == ".jpg") {
                EncodeToFile(PLJPEGEncoder(90), bmp, path.string());
            } else {
                EncodeToFile(PLPNGEncoder(false), bmp, path.string());
            }
        }
        WriteText(Recipes() / "fit.fil", "FILTER_FIT(20, 20);\r\n");
        WriteText(Recipes() / "thumb.fil", "FILTER_FIT(8, 8);\r\nFILTER_SHARPEN(50, 0.8);\r\n");
        WriteText(Recipes() / "broken.fil", "FILTER_RESIZE(0, 10);\r\n");  // fails when it runs
        // Scripts are named relative to this recipe's own folder. The outputs differ in format,
        // folder and settings: one sets a quality, two run a script, and the last has neither.
        WriteText(Recipes() / "three.toml", R"([[output]]
format = "jpeg"
script = "fit.fil"
quality = 85

[[output]]
format = "webp"
script = "thumb.fil"
folder = "thumbs"

[[output]]
format = "png"
folder = "archive"
)");
    }

    fs::path In() const { return m_Dir.Path() / "in"; }
    fs::path Recipes() const { return m_Dir.Path() / "recipes"; }
    std::string Recipe() const { return (Recipes() / "three.toml").string(); }
    // Only names a path beside the source tree and creates nothing, which lets a test check that a
    // run left its folder absent.
    fs::path Out(const std::string& name) const { return m_Dir.Path() / name; }

    // The recipe's outputs, one single run each into the same places.
    void RunSingly(const fs::path& out) const {
        // These arguments mirror three.toml and must change with it: quality 85 goes to the JPEG
        // run alone, and an output's folder becomes part of the destination. A failed ASSERT
        // leaves this function but not the test that called it.
        const std::string in = In().string();
        ASSERT_EQ(Pixmill({in, out.string(), "-jpeg", (Recipes() / "fit.fil").string(), "--quality",
                           "85"})
                      .exitCode,
                  0);
        ASSERT_EQ(
            Pixmill({in, (out / "thumbs").string(), "-webp", (Recipes() / "thumb.fil").string()})
                .exitCode,
            0);
        ASSERT_EQ(Pixmill({in, (out / "archive").string(), "-png"}).exitCode, 0);
    }

    static void ExpectSameFiles(const fs::path& a, const fs::path& b) {
        // The lists come first: with equal names, a file read from one tree also exists in the
        // other, where ReadAll would return an empty string for a missing one.
        const std::vector<std::string> files = Tree(a);
        ASSERT_EQ(files, Tree(b));
        for (const std::string& file : files) {
            EXPECT_TRUE(ReadAll(a / file) == ReadAll(b / file)) << file;
        }
    }

private:
    TempFolder m_Dir;
};

TEST_F(RecipeRun, WritesWhatThreeSingleRunsWriteByteForByte) {
    const ProcessResult r = Pixmill({In().string(), Out("recipe").string(), "--recipe", Recipe()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Four images times three outputs.
    EXPECT_EQ(Tree(Out("recipe")).size(), 12u);
    EXPECT_TRUE(fs::exists(Out("recipe") / "thumbs/trip/c.webp"));
    EXPECT_TRUE(fs::exists(Out("recipe") / "archive/a.png"));
    RunSingly(Out("single"));
    ExpectSameFiles(Out("recipe"), Out("single"));
}

TEST_F(RecipeRun, AFailingOutputLeavesTheOthersWritten) {
    // The failing output stands between two good ones, so an output listed before it and one
    // listed after it must both survive.
    WriteText(Recipes() / "one_fails.toml", R"([[output]]
format = "png"

[[output]]
format = "png"
script = "broken.fil"
folder = "broken"

[[output]]
format = "webp"
script = "thumb.fil"
folder = "thumbs"
)");
    const ProcessResult r = Pixmill(
        {In().string(), Out("out").string(), "--recipe", (Recipes() / "one_fails.toml").string()});
    // An image that fails gives 1; a recipe that cannot be used gives 2, as the test with the
    // misspelt key expects.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("output 2 (png)"), std::string::npos) << r.err;
    const std::vector<std::string> written = Tree(Out("out"));
    // Tree sorts by characters, so thumbs/ comes before trip/. It lists files alone: an empty
    // broken/ folder would not show here.
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "b.png", "thumbs/a.webp", "thumbs/b.webp",
                                                 "thumbs/trip/c.webp", "thumbs/trip/d.webp",
                                                 "trip/c.png", "trip/d.png"}));
}

TEST_F(RecipeRun, SharesTogetherWriteTheWholeRun) {
    ASSERT_EQ(Pixmill({In().string(), Out("whole").string(), "--recipe", Recipe()}).exitCode, 0);
    // The three shares write into one folder. An image that no share took would be missing there,
    // and the comparison with the whole run would fail.
    for (int k = 1; k <= 3; ++k) {
        const ProcessResult r = Pixmill({In().string(), Out("shared").string(), "--recipe",
                                         Recipe(), "--shard", std::to_string(k) + "/3"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ExpectSameFiles(Out("whole"), Out("shared"));
}

TEST_F(RecipeRun, ADryRunListsEveryOutputAndWritesNothing) {
    const ProcessResult dry =
        Pixmill({In().string(), Out("out").string(), "--recipe", Recipe(), "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    // Has to be checked before the real run below, which creates this same folder.
    EXPECT_FALSE(fs::exists(Out("out")));
    std::set<std::string> planned;
    // One line per input: its path, then each output's, tab-separated.
    for (const std::string& line : Lines(dry.out)) {
        std::istringstream fields(line);
        std::string field;
        ASSERT_TRUE(std::getline(fields, field, '\t')) << line;
        int outputs = 0;
        for (; std::getline(fields, field, '\t'); ++outputs) {
            // Normalising both sides lets two spellings of a path, such as out/./a.jpg and
            // out/a.jpg, count as one.
            planned.insert(fs::path(field).lexically_normal().string());
        }
        EXPECT_EQ(outputs, 3) << line;
    }
    ASSERT_EQ(Pixmill({In().string(), Out("out").string(), "--recipe", Recipe()}).exitCode, 0);
    std::set<std::string> written;
    for (const std::string& file : Tree(Out("out"))) {
        written.insert((Out("out") / file).lexically_normal().string());
    }
    // An empty plan would skip the loop over its lines but fail here, because the real run writes
    // files.
    EXPECT_EQ(planned, written);
}

TEST_F(RecipeRun, AWrongRecipeIsAUsageErrorBeforeAnythingIsWritten) {
    WriteText(Recipes() / "typo.toml",
              "[[output]]\nformat = \"png\"\n\n[[output]]\nformat = "
              "\"webp\"\nqualty = 80\n");
    const std::string recipe = (Recipes() / "typo.toml").string();
    const ProcessResult r = Pixmill({In().string(), Out("out").string(), "--recipe", recipe});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(recipe + ":6:1: unknown key 'qualty' in [[output]] 2"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(Out("out")));
}

}  // namespace

// BMP holds no profile, so its output gets sRGB pixels while the PNG beside it keeps the
// photo's own pixels and profile: each must be what its single run writes.
TEST_F(RecipeRun, ABmpOutputBesideAProfiledOneGetsItsOwnSrgbPixels) {
    const fs::path photos = Out("photos");
    fs::create_directories(photos);
    fs::copy_file(fs::path(PIXMILL_METADATA_DATA) / "photo.jpg", photos / "photo.jpg");
    WriteText(Recipes() / "bmp_png.toml", "[[output]]\nformat = \"bmp\"\n\n[[output]]\nformat = \"png\"\n");
    const ProcessResult r = Pixmill({photos.string(), Out("recipe").string(), "--recipe",
                                     (Recipes() / "bmp_png.toml").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Pixmill({photos.string(), Out("single").string(), "-bmp"}).exitCode, 0);
    ASSERT_EQ(Pixmill({photos.string(), Out("single").string(), "-png"}).exitCode, 0);
    ExpectSameFiles(Out("recipe"), Out("single"));
    // Two empty files would also compare equal; this rules that out for the BMP.
    EXPECT_FALSE(ReadAll(Out("recipe") / "photo.bmp").empty());
}

// -nopres puts every file in the outputs' own folders; a clash renames each output of the later
// file, and the summary counts the file once.
TEST_F(RecipeRun, FlatOutputsRenameEveryOutputOfAClashingFile) {
    // Without folders, a.jpg and trip/a.jpg want the same output name, so one of them becomes a-2.
    fs::copy_file(In() / "a.jpg", In() / "trip" / "a.jpg");
    const ProcessResult r =
        RunProcess({PIXMILL_EXE, In().string(), Out("flat").string(), "--recipe", Recipe(), "-nopres"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* file : {"a.jpg", "a-2.jpg", "thumbs/a.webp", "thumbs/a-2.webp", "archive/a.png",
                             "archive/a-2.png", "thumbs/c.webp"}) {
        EXPECT_TRUE(fs::exists(Out("flat") / file)) << file;
    }
    // The four images of the fixture and the copy make 5. Three outputs of one image were renamed,
    // which still counts as 1.
    EXPECT_NE(r.err.find("5 converted, 0 skipped, 0 failed, 1 renamed"), std::string::npos) << r.err;
}
