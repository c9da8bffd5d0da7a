// Runs the built pixmill on small trees of real image files and reads the outputs back with
// our own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBmpEncoder.h"
#include "PLHEIFEncoder.h"
#include "PLJPEGEncoder.h"
#include "PLJXLEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "PLWEBPEncoder.h"
#include "PLTextException.h"
#include "TemporaryFiles.h"
#include "encoder_test_support.h"
#include "metadata_fields.h"
#include "pixmill_process.h"
#include "srgb_reference.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// B, G, R, A bytes of a 32-bit pixel.
struct Bgra {
    // The members stand in memory order, so p[0] to p[3] fill them directly. Literals in the tests
    // are therefore blue first: {0, 0, 255, 255} is opaque red.
    uint8_t b, g, r, a;
    friend bool operator==(const Bgra&, const Bgra&) = default;
};

// Takes the pixels row by row from the top, and needs at least width x height of them, as the
// index is not checked. Four bytes are written per pixel, so the format must be a 32-bit one.
void MakeImage(PLAnyBmp& bmp, int width, int height, const std::vector<Bgra>& pixels,
               const PLPixelFormat& format = PLPixelFormat::A8R8G8B8) {
    bmp.Allocate(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With width 3, the pixel at (1, 1) is entry 1 * 3 + 1 = 4. The cast makes the product
            // a size_t before it is used as an index.
            const Bgra& p = pixels[static_cast<size_t>(y) * width + x];
            uint8_t* q = bmp.Rows()[y] + 4 * x;
            q[0] = p.b, q[1] = p.g, q[2] = p.r, q[3] = p.a;
        }
    }
}

// Makes the parent folders first, so a test can name a nested path such as "sub/deeper/b.bmp" in a
// tree that does not exist yet.
void WriteImage(const fs::path& path, const PLPicEncoder& encoder, const PLBmpBase& bmp) {
    fs::create_directories(path.parent_path());
    EncodeToFile(encoder, bmp, path.string());
}

// The extension picks the encoder, so name and content agree for the extensions listed; any other
// name gets PNG data. The size is a parameter so that tests can make images that differ from each
// other or that take longer to convert.
void WritePhoto(const fs::path& path, int width = 40, int height = 30) {
    PLAnyBmp bmp;
    FillTestImage(bmp, width, height);
    const std::string ext = path.extension().string();
    if (ext == ".jpg" || ext == ".JPG" || ext == ".jpeg") {
        WriteImage(path, PLJPEGEncoder(90), bmp);
    } else if (ext == ".tif") {
        WriteImage(path, PLTIFFEncoder(false), bmp);
    } else if (ext == ".bmp") {
        WriteImage(path, PLBmpEncoder(), bmp);
    } else {
        WriteImage(path, PLPNGEncoder(false), bmp);
    }
}

// Reads an output back as "A8R8G8B8" with our readers.
void ReadBack(const fs::path& path, PLAnyBmp& bmp) {
    // Decoding and converting are two steps, so whatever format the file decodes to, the caller
    // gets four bytes per pixel and can use PixelAt. Files without alpha are expected to come back
    // with alpha 255.
    PLAnyBmp decoded;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(path.string(), decoded);
    bmp.CopyFrom(decoded, PLPixelFormat::A8R8G8B8);
}

// Needs a 32-bit bitmap and coordinates inside it: nothing is checked. Tests assert the size
// before they read pixels for this reason.
Bgra PixelAt(const PLBmpBase& bmp, int x, int y) {
    const uint8_t* p = bmp.Rows()[y] + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Each test runs on a new fixture object and so on its own folder. In() and Out() only name paths
// and create nothing; several tests rely on Out() being absent until pixmill makes it.
class PixmillRun : public ::testing::Test {
protected:
    fs::path In() const { return m_Dir.Path() / "in"; }
    fs::path Out() const { return m_Dir.Path() / "out"; }

    // Puts the program's path in front, so callers give just the command line. An fs::path can
    // stand among the arguments because it converts to std::string on POSIX. The callback goes to
    // RunProcess unchanged and lets a test react to the output while the program runs.
    ProcessResult Pixmill(std::vector<std::string> args,
                          const std::function<bool(const std::string&)>& onOutput = nullptr) {
        args.insert(args.begin(), PIXMILL_EXE);
        return RunProcess(args, onOutput);
    }

    TempFolder m_Dir;
};

TEST_F(PixmillRun, KeepsOrFlattensTheStructureAndNamesCollisions) {
    WritePhoto(In() / "a.png");
    WritePhoto(In() / "a.jpg");
    WritePhoto(In() / "sub/a.tif");
    WritePhoto(In() / "sub/deeper/b.bmp");
    // a.jpg and a.png both want a.png. The first keeps it and the source a.png is moved to
    // a-2.png, which is the one rename reported; sub/a.tif has a folder of its own and meets
    // nobody.
    ProcessResult r = Pixmill({In(), Out(), "-png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a-2.png", "a.png", "sub/a.png", "sub/deeper/b.png"}));
    EXPECT_NE(r.err.find("a.png -> " + (Out() / "a-2.png").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 converted, 0 skipped, 0 failed, 1 renamed"), std::string::npos) << r.err;

    fs::remove_all(Out());
    // Without folders all four outputs land side by side: three sources want a.jpg, so two of them
    // are renamed, while b.bmp still has its name to itself.
    r = Pixmill({In(), Out(), "-jpeg", "-nopres"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a-2.jpg", "a-3.jpg", "a.jpg", "b.jpg"}));
    EXPECT_NE(r.err.find("2 renamed"), std::string::npos) << r.err;
}

TEST_F(PixmillRun, RoundTripsPixelsThroughEveryOutputFormat) {
    PLAnyBmp source;
    FillTestImage(source, 23, 17);
    WriteImage(In() / "photo.png", PLPNGEncoder(true), source);  // with alpha
    for (const char* format : {"-png", "-tiff", "-bmp"}) {
        SCOPED_TRACE(format);
        fs::remove_all(Out());
        const ProcessResult r = Pixmill({In(), Out(), format});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> files = Tree(Out());
        // The name is taken from the listing because the switch does not spell the extension:
        // -tiff writes a ".tif".
        ASSERT_EQ(files.size(), 1u);
        PLAnyBmp back;
        ReadBack(Out() / files[0], back);
        ASSERT_EQ(back.Width(), 23);
        ASSERT_EQ(back.Height(), 17);
        // The BMP output drops alpha, so its pixels must come back opaque with the colours
        // unchanged; the other two must return the source's alpha as well.
        const bool keepsAlpha = std::string(format) != "-bmp";
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 23; ++x) {
                Bgra want = PixelAt(source, x, y);
                if (!keepsAlpha) want.a = 255;
                ASSERT_EQ(PixelAt(back, x, y), want) << x << "," << y;
            }
        }
    }
    // JPEG is lossy: the file must be exactly what the encoder makes of the decoded image.
    fs::remove_all(Out());
    const ProcessResult r = Pixmill({In(), Out(), "-jpeg", "--quality=77"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The direct file is encoded from the bitmap in memory, while pixmill encodes what it decoded
    // from the PNG. The bytes can match only if decoding lost nothing and the quality 77 reached
    // the encoder.
    WriteImage(m_Dir.Path() / "direct.jpg", PLJPEGEncoder(77), source);
    EXPECT_EQ(ReadAll(Out() / "photo.jpg"), ReadAll(m_Dir.Path() / "direct.jpg"));
    PLAnyBmp back;
    ReadBack(Out() / "photo.jpg", back);
    EXPECT_EQ(back.Width(), 23);
}

TEST_F(PixmillRun, RestrictsToTheInputFormat) {
    WritePhoto(In() / "x.JPG");
    WritePhoto(In() / "y.jpeg");
    WritePhoto(In() / "z.png");
    // The word "jpg" stands for the format and not for one spelling: ".JPG" and ".jpeg" are both
    // taken, and z.png is left alone.
    const ProcessResult r = Pixmill({In(), Out(), "-bmp", "jpg"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"x.bmp", "y.bmp"}));
}

TEST_F(PixmillRun, AppliesTheScriptAsThePreviewDoes) {
    // 3 x 2: red, green, blue / white, (19, 19, 19), black.
    PLAnyBmp source;
    MakeImage(source, 3, 2,
              {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255},
               {255, 255, 255, 255}, {19, 19, 19, 255}, {0, 0, 0, 255}});
    WriteImage(In() / "one.png", PLPNGEncoder(false), source);
    WriteImage(In() / "two.bmp", PLBmpEncoder(), source);
    // Saved as the editor saves: lines end in CR CR LF. The contrast command is malformed.
    const fs::path script = m_Dir.Path() / "turn grey.fil";
    WriteText(script, "FILTER_ROTATE(1);\r\r\nFILTER_CONTRAST(1);\r\r\nFILTER_GRAYSCALE();");
    const ProcessResult r = Pixmill({In(), Out(), "-png", script});
    // A malformed command costs only itself: the run still succeeds, and the pixels below show
    // that the rotation before it and the greyscale after it were applied.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The script's message comes once, not once per image.
    const std::string message = script.string() + ": Error in FILTER_CONTRAST";
    const size_t at = r.err.find(message);
    EXPECT_NE(at, std::string::npos) << r.err;
    // Had the first search found nothing, at + 1 would wrap to 0 and this would search the whole
    // text again, so the call stays valid after the non-fatal check above.
    EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << r.err;

    // A quarter turn clockwise gives 2 x 3; the new top row is the old left column upwards.
    const uint8_t expected[3][2] = {{255, 54}, {18, 182}, {0, 18}};
    // The old left column is red over white, so the new top row is white, red: 255, 54. Green
    // gives 182 and blue 18, which shows the weighting, and (19, 19, 19) gives 18, so the table
    // also holds the rounding down. Both inputs carry the same pixels and must agree.
    for (const char* name : {"one.png", "two.png"}) {
        PLAnyBmp out;
        ReadBack(Out() / name, out);
        ASSERT_EQ(out.Width(), 2) << name;
        ASSERT_EQ(out.Height(), 3) << name;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x) {
                const uint8_t g = expected[y][x];
                EXPECT_EQ(PixelAt(out, x, y), (Bgra{g, g, g, 255})) << name << " " << x << "," << y;
            }
        }
    }
}

TEST_F(PixmillRun, KeepsTheRedBlueExchangeVisible) {
    PLAnyBmp source;
    // The source is blue 30, green 20, red 10, three different values so that an exchange shows. A
    // run that ignored the script, or exchanged twice on the way to the file, would return {30,
    // 20, 10}.
    MakeImage(source, 1, 1, {{30, 20, 10, 255}});
    WriteImage(In() / "p.png", PLPNGEncoder(false), source);
    WriteText(m_Dir.Path() / "swap.fil", "FILTER_FLIP_RGB();");
    const ProcessResult r = Pixmill({In(), Out(), "-tiff", (m_Dir.Path() / "swap.fil").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PLAnyBmp out;
    ReadBack(Out() / "p.tif", out);
    EXPECT_EQ(PixelAt(out, 0, 0), (Bgra{10, 20, 30, 255}));
}

TEST_F(PixmillRun, ReportsABrokenFileSkipsANonImageAndGoesOn) {
    WritePhoto(In() / "good1.png");
    WritePhoto(In() / "good2.jpg");
    WritePhoto(In() / "cut.png", 60, 60);
    // The whole file must be read before the same path is written again. Half of it keeps the PNG
    // signature, so the file is still recognised as an image and fails during decoding, unlike
    // notes.txt, which is skipped.
    const std::string whole = ReadAll(In() / "cut.png");
    WriteText(In() / "cut.png", whole.substr(0, whole.size() / 2));
    WriteText(In() / "notes.txt", "not a picture\n");
    ProcessResult r = Pixmill({In(), Out(), "-png"});
    EXPECT_EQ(r.exitCode, 1);
    // The broken file leaves nothing behind in the destination, not even a partial cut.png.
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"good1.png", "good2.png"}));
    EXPECT_NE(r.err.find((In() / "cut.png").string() + ": "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("notes.txt"), std::string::npos) << "listed only with --verbose";
    EXPECT_NE(r.err.find("2 converted, 1 skipped, 1 failed"), std::string::npos) << r.err;

    // The skipped file is named only when asked for; without the switch it shows in the counts
    // alone.
    r = Pixmill({In(), Out(), "-png", "--verbose"});
    EXPECT_NE(r.err.find((In() / "notes.txt").string() + ": skipped, not an image"), std::string::npos) << r.err;
}

TEST_F(PixmillRun, WritesProgressLinesForPrograms) {
    WritePhoto(In() / "a.png");
    WritePhoto(In() / "b.png");
    WriteText(In() / "c.txt", "text");
    const ProcessResult r = Pixmill({In(), Out(), "-bmp", "--progress=lines", "--quiet"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Five lines are the count, one record for each of the three files, and the summary. The
    // skipped text file comes first although its name sorts last.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "count\t3");
    EXPECT_EQ(lines[1], "file\t1\tskipped\t" + (In() / "c.txt").string() + "\tnot an image");
    std::vector<std::string> files(lines.begin() + 2, lines.begin() + 4);
    // The two conversions may be reported in either order, so the records are sorted and the paths
    // are looked for in the whole output.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files[0].substr(0, 7), "file\t2\t");
    EXPECT_NE(r.out.find("\tconverted\t" + (In() / "a.png").string() + "\t" + (Out() / "a.bmp").string() + "\n"),
              std::string::npos) << r.out;
    // Searching backwards from position 0 is a test for a prefix. The line begins with the
    // converted, skipped and failed counts, here 2, 1 and 0; it goes on with fields this test
    // leaves open.
    EXPECT_EQ(lines[4].rfind("summary\t2\t1\t0\t0\t", 0), 0u) << lines[4];
}

TEST_F(PixmillRun, TakesTheLaunchersLineAndRecordsAFailedFileWithItsReason) {
    WritePhoto(In() / "a.png");
    WritePhoto(In() / "sub/b.png");
    WritePhoto(In() / "sub/cut.png", 60, 60);
    const std::string whole = ReadAll(In() / "sub/cut.png");
    WriteText(In() / "sub/cut.png", whole.substr(0, whole.size() / 2));
    // Options, "--", then the pieces: the input format and -nopres keep their places.
    const ProcessResult r =
        Pixmill({"--progress=lines", "--", In(), Out(), "-bmp", "png", "-nopres"});
    // The words after "--" still work as switches though they begin with "-": the outputs are BMP
    // files, and b.bmp sits at the top because -nopres was obeyed.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a.bmp", "b.bmp"}));

    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "count\t3");
    const std::string failedHead = "\tfailed\t" + (In() / "sub/cut.png").string() + "\t";
    // The record is found by its path, as its position among the conversions depends on which
    // worker finishes first.
    const auto failed = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(failedHead) != std::string::npos;
    });
    ASSERT_NE(failed, lines.end()) << r.out;
    // The rest of the line after the path's tab is the reason. A raw tab inside it would look like
    // one more field to a program that splits the line.
    const std::string reason = failed->substr(failed->find(failedHead) + failedHead.size());
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\t'), std::string::npos) << "a tab in a field is escaped";
    EXPECT_NE(r.err.find(reason), std::string::npos) << "the same reason as for the user";
    EXPECT_EQ(lines[4].rfind("summary\t2\t0\t1\t0\t", 0), 0u) << lines[4];
}

// Names that meet: in one folder, across folders once flattened, a rename's own name among the
// sources, letters in another case, a non-image, and a folder named like an output. Every
// image differs, so a mixed-up name shows in the bytes.
void WriteMeetingTree(const fs::path& in) {
    const char* const names[] = {
        "a.jpg",       "a.png",     "a-2.jpg",          "A.bmp",
        "b.png",       "x.jpg",     "x.png/y.jpg",      "sub/a.tif",
        "sub/a-3.png", "sub/b.bmp", "sub/deeper/b.bmp", "sub/deeper/c.png"};
    int size = 0;
    // The counter runs on through both loops, so the 24 images have widths 8 to 31 with no repeat.
    // Equal bytes under two names would hide a mix-up that the tests look for.
    for (const char* name : names) WritePhoto(in / name, 8 + size++, 6);
    for (int i = 0; i < 12; ++i) WritePhoto(in / ("p" + std::to_string(i) + ".png"), 8 + size++, 5);
    WriteText(in / "a.txt", "not a picture\n");
}

// Maps each relative path to the file's bytes, so comparing two maps compares names and contents
// of two trees at once.
std::map<std::string, std::string> Contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const std::string& name : Tree(root)) files[name] = ReadAll(root / name);
    return files;
}

// A newline at the end of the text adds no empty line, so the size is the number of records
// printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The converted count of a --progress=lines summary record.
size_t ConvertedOf(const ProcessResult& r) {
    // Eight is the length of "summary" and its tab, and std::stoul stops at the next tab: a record
    // with 24 converted files gives 24. A run that printed no summary counts as 0, which then
    // shows up in the caller's sum.
    const size_t at = r.out.find("summary\t");
    return at == std::string::npos ? 0 : std::stoul(r.out.substr(at + 8));
}

// Takes an unsharded run as the model and requires the shares K/N to rebuild it exactly, first one
// after another and then at the same time. Each share must come to the same names on its own, even
// for files that another share writes.
TEST_F(PixmillRun, SharesTogetherWriteExactlyTheFilesOfOneRun) {
    WriteMeetingTree(In());
    for (const bool preserve : {true, false}) {
        SCOPED_TRACE(preserve ? "folders kept" : "-nopres");
        // An empty shard leaves the switch out and gives the model run, so the two kinds of run
        // differ in nothing but their share and their destination.
        const auto args = [&](const fs::path& out, const std::string& shard) {
            std::vector<std::string> a = {In(), out, "-png", "--progress=lines", "--quiet"};
            if (!shard.empty()) a.insert(a.end(), {"--shard", shard});
            if (!preserve) a.push_back("-nopres");
            return a;
        };
        const fs::path base = m_Dir.Path() / (preserve ? "kept" : "flat");
        const ProcessResult one = Pixmill(args(base / "one", ""));
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const std::map<std::string, std::string> expected = Contents(base / "one");
        // 24 images must give 24 files: a smaller number would mean that one output replaced
        // another.
        ASSERT_EQ(expected.size(), 24u);
        // Makes sure the tree really causes renames, as the comparisons below would prove little
        // without them. With folders kept, no source at the top is called a-3, so a-3.png can only
        // come from a rename.
        ASSERT_TRUE(expected.count("a-2.png") && expected.count("a-3.png"));
        if (preserve) {
            // x.png has to be a folder here, because x.png/y.jpg is converted into it. The output
            // of x.jpg therefore cannot have that name and moves to x-2.png.
            ASSERT_TRUE(expected.count("x-2.png") && expected.count("x.png/y.png"));
        }

        // One share of one must equal the plain run. The others write into a folder that already
        // holds the earlier shares' files and must not treat those as taken names.
        for (const int n : {1, 2, 3, 7}) {
            const fs::path out = base / ("in" + std::to_string(n));
            size_t converted = 0;
            int busy = 0;
            for (int k = 1; k <= n; ++k) {
                const ProcessResult r =
                    Pixmill(args(out, std::to_string(k) + "/" + std::to_string(n)));
                ASSERT_EQ(r.exitCode, 0) << k << "/" << n << " " << r.err;
                converted += ConvertedOf(r);
                // Adds 1 for a share that converted something. A share may rightly get nothing, so
                // only the number of busy ones is checked, and only for seven shares.
                busy += ConvertedOf(r) > 0;
            }
            EXPECT_EQ(Contents(out), expected) << n << " shares";
            // The contents alone would not show double work: a file written by two shares leaves
            // the same tree, but the sum would be 25 and not 24.
            EXPECT_EQ(converted, expected.size()) << "every file written once, " << n << " shares";
            if (n == 7) {
                EXPECT_GE(busy, 4) << "the files spread over the shares";
            }
        }

        const fs::path together = base / "together";
        // The vector has its full size before the threads start, so each one stores into its own
        // element and nothing moves under them. The results are read only after the joins.
        std::vector<ProcessResult> results(3);
        std::vector<std::thread> runs;
        for (int k = 1; k <= 3; ++k) {
            std::vector<std::string> a = args(together, std::to_string(k) + "/3");
            // RunProcess is called directly here, so the program's path is put in front as
            // Pixmill() would do.
            a.insert(a.begin(), PIXMILL_EXE);
            // k and the arguments are captured by value, because both belong to the loop's
            // iteration and change or end while the thread may still be running.
            runs.emplace_back([&results, k, a] { results[k - 1] = RunProcess(a); });
        }
        for (std::thread& t : runs) t.join();
        size_t converted = 0;
        for (const ProcessResult& r : results) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            converted += ConvertedOf(r);
        }
        EXPECT_EQ(Contents(together), expected);
        EXPECT_EQ(converted, expected.size());
    }
}

TEST_F(PixmillRun, AddingAFileMovesNoOtherFileToAnotherShare) {
    WriteMeetingTree(In());
    // Which share plans each source, from dry runs of the five shares.
    const auto shares = [&] {
        std::map<std::string, int> share;
        for (int k = 1; k <= 5; ++k) {
            const ProcessResult r =
                Pixmill({In(), Out(), "-png", "--dry-run", "--shard=" + std::to_string(k) + "/5"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            for (const std::string& line : Lines(r.out)) {
                // A dry-run line is the source, a tab and the output. emplace refuses a key that
                // is already there, so the check fails when two shares plan the same source.
                EXPECT_TRUE(share.emplace(line.substr(0, line.find('\t')), k).second) << line;
            }
        }
        return share;
    };
    const std::map<std::string, int> before = shares();
    // Together the five shares plan as many sources as one run without shares, so none is left to
    // nobody.
    EXPECT_EQ(before.size(), Lines(Pixmill({In(), Out(), "-png", "--dry-run"}).out).size());
    // a-4.jpg looks like a renamed output and new.png like nothing else, and the third file goes
    // into a nested folder. None of them may disturb the division of the files that were there
    // before.
    WritePhoto(In() / "a-4.jpg");
    WritePhoto(In() / "new.png");
    WritePhoto(In() / "sub/deeper/d.jpg");
    const std::map<std::string, int> after = shares();
    EXPECT_EQ(after.size(), before.size() + 3);
    for (const auto& [source, share] : before) {
        // Shares count from 1, so 0 stands for a source that is no longer planned. It fails the
        // comparison with a message, where at() alone would throw and end the test.
        EXPECT_EQ(after.count(source) ? after.at(source) : 0, share) << source;
    }
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(PixmillRun, DryRunListsWhatTheRunThenWritesAndTouchesNothing) {
    WriteMeetingTree(In());
    // The destination lies two levels below what exists, so the next check also notices a parent
    // folder made too early.
    const fs::path out = Out() / "deeper";
    ProcessResult r = Pixmill({In(), out, "-png", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(Out())) << "not even the destination is made";
    const std::vector<std::string> plan = Lines(r.out);
    ASSERT_EQ(plan.size(), 24u) << r.out;
    EXPECT_NE(r.err.find("dry run: 24 to convert, 1 skipped, 0 failed, 2 renamed"),
              std::string::npos)
        << r.err;

    // One worker: the records come in conversion order.
    r = Pixmill({In(), out, "-png", "--progress=lines", "--jobs=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> converted;
    std::vector<std::string> outputs;
    const std::string mark = "\tconverted\t";
    for (const std::string& line : Lines(r.out)) {
        // After the mark a record holds the source, a tab and the output, which is the form of a
        // dry-run line. The two lists can therefore be compared directly, order included.
        if (const size_t at = line.find(mark); at != std::string::npos) {
            converted.push_back(line.substr(at + mark.size()));
            outputs.push_back(
                fs::relative(converted.back().substr(converted.back().find('\t') + 1), out));
        }
    }
    EXPECT_EQ(converted, plan);
    // The records come in conversion order and Tree lists by name, so the outputs are sorted
    // before they are compared.
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(Tree(out), outputs);

    // Afterwards: only what is missing, of the input format asked for.
    fs::remove(out / "a.png");
    fs::remove(out / "b.png");
    const std::map<std::string, std::string> left = Contents(out);
    // Two outputs are missing, but b.png comes from a PNG and the restriction is to JPEG. That
    // leaves a.jpg, which must still be given a.png, the name it had in the full run.
    r = Pixmill({In(), out, "-png", "jpg", "--dry-run", "--skip-existing"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, (In() / "a.jpg").string() + "\t" + (out / "a.png").string() + "\n");
    EXPECT_EQ(Contents(out), left);
}

TEST_F(PixmillRun, DestinationEqualToSourceChangesNoSourceByte) {
    WritePhoto(In() / "a.png");
    WritePhoto(In() / "a.jpg");
    WritePhoto(In() / "sub/b.png");
    std::map<std::string, std::string> before;
    // The bytes are taken before the run, because source and destination are the same folder and
    // nothing could be compared afterwards.
    for (const auto& name : Tree(In())) before[name] = ReadAll(In() / name);
    const ProcessResult r = Pixmill({In(), In(), "-png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(In() / name), bytes) << name;
    // Both a.jpg and a.png want a.png, which is itself a source, so they move to a-2.png and
    // a-3.png. A source is not replaced even by its own conversion.
    EXPECT_EQ(Tree(In()), (std::vector<std::string>{"a-2.png", "a-3.png", "a.jpg", "a.png",
                                                     "sub/b-2.png", "sub/b.png"}));
}

TEST_F(PixmillRun, DoesNotEnterADestinationInsideTheSource) {
    WritePhoto(In() / "a.png");
    const fs::path inside = In() / "converted";
    ProcessResult r = Pixmill({In(), inside, "-bmp"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // If the folder were entered, converted/a.bmp would be taken as a source and leave an extra
    // file in the tree. The single a.bmp also shows that an output of an earlier run is replaced
    // and not given a new number.
    r = Pixmill({In(), inside, "-bmp"});  // a second run replaces, and never converts outputs
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(In()), (std::vector<std::string>{"a.png", "converted/a.bmp"}));
}

TEST_F(PixmillRun, SigtermLeavesNoPartialOrTemporaryFile) {
    for (int i = 0; i < 40; ++i) WritePhoto(In() / ("p" + std::to_string(100 + i) + ".png"), 400, 300);
    // The callback waits for a file record, so the stop comes when work is under way. The newline
    // before "file" is there because the count line comes first. Forty larger images and two
    // workers leave plenty still to do at that moment.
    const ProcessResult r = Pixmill({In(), Out(), "-tiff", "--jobs=2", "--progress=lines"},
                                    [](const std::string& out) { return out.find("\nfile\t") != std::string::npos; });
    EXPECT_EQ(r.signal, SIGTERM) << "exit " << r.exitCode << "\n" << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    const std::vector<std::string> written = Tree(Out());
    EXPECT_LT(written.size(), 40u) << "the run should have been stopped early";
    // Whatever was in progress must have vanished: each file left has a final name and decodes to
    // its end.
    for (const std::string& name : written) {
        EXPECT_FALSE(IsTemporaryFileName(fs::path(name).filename().string())) << name;
        PLAnyBmp back;
        EXPECT_NO_THROW(ReadBack(Out() / name, back)) << name << " is not complete";
    }
}

TEST_F(PixmillRun, ExitsWithTwoOnUsageErrors) {
    WritePhoto(In() / "a.png");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{(m_Dir.Path() / "nowhere").string(), Out(), "-png"}, "No such file or directory"},
        {{In(), Out(), "-gif"}, "unknown output format '-gif'"},
        {{In(), Out(), "-png", "docx"}, "unknown input format 'docx'"},
        {{In(), Out(), "-png", (m_Dir.Path() / "absent.fil").string()}, "cannot read script"},
        {{In(), Out(), "-png", "--fast"}, "unknown option '--fast'"},
        {{In()}, "missing DEST"},
        {{In(), Out(), "-png", "--shard", "0/3"}, "--shard must be K/N"},
        {{In(), Out(), "-png", "--shard=4/3"}, "--shard must be K/N"},
        {{In(), Out(), "-png", "--shard=2", "--dry-run"}, "--shard must be K/N"},
        {{In(), Out(), "-png", "--shard=one/two"}, "--shard must be K/N"},
    };
    // Status 2 is kept apart from 1, which stands for files that failed. K runs from 1 to N, so
    // 0/3 and 4/3 are both refused, as are a share without "/N" and one made of words. A dry run
    // checks the switch just as strictly.
    for (const Case& c : cases) {
        const ProcessResult r = Pixmill(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'pixmill --help'"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Out() / "a.png"));
    // All these errors are found before anything is written, so even the destination folder is
    // absent after ten runs.
    EXPECT_FALSE(fs::exists(Out()));

    ProcessResult help = Pixmill({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: pixmill SOURCE DEST -FORMAT"), std::string::npos);
    EXPECT_NE(help.out.find("--progress=lines"), std::string::npos);
    ProcessResult version = Pixmill({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The whole line is compared, so a new version number has to be entered here too.
    EXPECT_EQ(version.out, "pixmill 2.0.0.1\n");
}

// Absolute, as the process runner does not search PATH.
std::string Tool(const char* name) {
    // Returns the first candidate that may be executed, or an empty string, which the caller takes
    // as a sign that it cannot run here.
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
        if (::access((std::string(folder) + name).c_str(), X_OK) == 0)
            return folder + std::string(name);
    }
    return {};
}

// Runs pixmill with DEST on a fresh tmpfs of its own, mounted in a private mount namespace so
// nothing leaks, and copies what it left there to keep before the mount goes with the
// namespace. Empty when this machine does not let the test mount (not root, no namespaces).
std::optional<ProcessResult> PixmillOnTmpfs(const std::string& mountOptions, const fs::path& dest,
                                            const fs::path& keep, std::vector<std::string> args) {
    const std::string unshare = Tool("unshare");
    if (unshare.empty() || ::access("/bin/sh", X_OK) != 0) return std::nullopt;
    // In "sh -c" the word after the script is $0, here the mount options; $1 and $2 are the two
    // folders, and after "shift 2" what remains is the pixmill command. rc is saved because cp
    // would replace $?. A failed mount exits with 99, which is none of the codes the tests expect
    // from pixmill. "dest/." copies the contents without the folder itself.
    const char* script =
        "mount -t tmpfs -o \"$0\" tmpfs \"$1\" || exit 99; dest=$1; keep=$2; shift 2; "
        "\"$@\"; rc=$?; cp -a \"$dest/.\" \"$keep/\" && exit $rc";
    // The mount point must exist before the mount. The keep folder must lie outside it, or the
    // copies would disappear with the tmpfs.
    fs::create_directories(dest);
    fs::create_directories(keep);
    args.insert(args.begin(), {unshare, "-m", "/bin/sh", "-c", script, mountOptions, dest.string(),
                               keep.string(), PIXMILL_EXE});
    ProcessResult r = RunProcess(args);
    // Status 1 is also pixmill's own code for failed files, so it means a refused namespace only
    // when unshare has put its name in the error text.
    if (r.exitCode == 99 || (r.exitCode == 1 && r.err.find("unshare") != std::string::npos))
        return std::nullopt;
    return r;
}

// Advances by one character after each hit, so overlapping matches count too. The callers use it
// to tell "once" from "once for each file or worker".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(PixmillRun, AFullOrReadOnlyDestinationStopsTheRunOnce) {
    // Noise does not compress: every PNG output takes about 48 x 48 x 3 bytes.
    constexpr int kFiles = 30;
    // A fixed seed gives the same noise, and so the same file sizes, on each run.
    std::mt19937 random(7);
    for (int i = 0; i < kFiles; ++i) {
        PLAnyBmp noise;
        noise.Allocate(48, 48, PLPixelFormat::X8R8G8B8);
        for (int y = 0; y < 48; ++y) {
            for (uint8_t* p = noise.Rows()[y]; p < noise.Rows()[y] + 4 * 48; ++p)
                *p = static_cast<uint8_t>(random());
        }
        // Each file holds at least about 6,900 bytes of noise, so thirty need over 200,000, while
        // the small mount below has 48 KiB. It must fill up after a handful of files, with most of
        // the work still waiting.
        WriteImage(In() / ("p" + std::to_string(100 + i) + ".png"), PLPNGEncoder(false), noise);
    }
    struct Case {
        const char* mountOptions;
        const char* message;
        const char* record;
    } cases[] = {
        {"size=48k", "stopped: the destination is full (No space left on device)",
         "stopped\tfull\t"},
        {"ro", "stopped: the destination is read-only (Read-only file system)",
         "stopped\tread-only\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountOptions);
        // Each mount gets a folder of its own for the copies, so files left by the first case are
        // not counted in the second.
        const fs::path kept = m_Dir.Path() / "kept" / c.mountOptions;
        const std::optional<ProcessResult> run = PixmillOnTmpfs(
            c.mountOptions, Out(), kept, {In(), Out(), "-png", "--jobs=2", "--progress=lines"});
        // This leaves the whole test, not just the current case: where one mount is not allowed,
        // the test reports itself as skipped and not as failed.
        if (!run) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
        const ProcessResult& r = *run;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // Two workers may meet the refusal together, and many files are still waiting, yet the
        // message and the record must each appear a single time.
        EXPECT_EQ(Occurrences(r.err, c.message), 1u) << r.err;
        EXPECT_EQ(Occurrences(r.out, c.record), 1u) << r.out;
        // Only the files in hand when the destination refused failed with their own message.
        EXPECT_LE(Occurrences(r.err, (In() / "p").string()), 2u) << r.err;

        const std::vector<std::string> written = Tree(kept);
        EXPECT_LT(written.size(), static_cast<size_t>(kFiles));
        for (const std::string& name : written) {
            EXPECT_FALSE(IsTemporaryFileName(name)) << name;
            PLAnyBmp back;
            EXPECT_NO_THROW(ReadBack(kept / name, back)) << name << " is not complete";
        }
        const size_t notConverted = Occurrences(r.out, "\tfailed\t");
        // Every source is accounted for as either written or failed, including those that were
        // never started.
        EXPECT_EQ(written.size() + notConverted, static_cast<size_t>(kFiles)) << r.out;
        // At most two failures may carry a reason of their own. If 6 files were written, 24
        // failed, and at least 22 of them must say that they were not converted because of the
        // destination.
        EXPECT_GE(Occurrences(r.out, "\tnot converted: the destination is ") + 2, notConverted)
            << r.out;
        EXPECT_NE(r.out.find("\nsummary\t" + std::to_string(written.size()) + "\t0\t" +
                             std::to_string(notConverted) + "\t0\t"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find(std::to_string(written.size()) + " converted, 0 skipped, " +
                             std::to_string(notConverted) + " failed"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(PixmillRun, ConvertsASingleFileSource) {
    WritePhoto(In() / "only.jpg");
    const ProcessResult r = Pixmill({(In() / "only.jpg").string(), Out(), "-tiff"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With a file as the source, the output goes straight into the destination, with no folder
    // named after the source's parent.
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"only.tif"}));
}

// The orientation fixtures: 3 x 2 flat blocks of 16 x 16 pixels, stored a quarter turn
// counter-clockwise in the o6 files.
TEST_F(PixmillRun, CropsThePhotoUprightUnlessTold) {
    const fs::path data = PIXMILL_ORIENTATION_DATA;
    fs::create_directories(In());
    fs::copy_file(data / "o6.jpg", In() / "o6.jpg");
    // The upright picture's top-right two blocks: green, then blue.
    WriteText(m_Dir.Path() / "crop.fil", "FILTER_CROP(16, 0, 48, 16);");
    ProcessResult r = Pixmill({In(), Out(), "-png", (m_Dir.Path() / "crop.fil").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    PLAnyBmp back;
    ReadBack(Out() / "o6.png", back);
    // The crop runs from x = 16 to 48 and from y = 0 to 16, so the result is 32 x 16: two whole
    // blocks, whose centres are sampled below. Cropping before the turn would pick other blocks.
    ASSERT_EQ(back.Width(), 32);
    ASSERT_EQ(back.Height(), 16);
    // JPEG does not keep the flat colours exactly, so each channel may be off by up to 15.
    const auto near = [](Bgra p, int r, int g, int b) {
        return std::abs(p.r - r) < 16 && std::abs(p.g - g) < 16 && std::abs(p.b - b) < 16;
    };
    EXPECT_TRUE(near(PixelAt(back, 8, 8), 30, 200, 40));
    EXPECT_TRUE(near(PixelAt(back, 24, 8), 40, 40, 220));

    fs::remove_all(Out());
    r = Pixmill({In(), Out(), "-png", "--no-auto-orient"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ReadBack(Out() / "o6.png", back);
    // No script is given this time, so the full picture comes out as stored: the upright 48 x 32
    // lies on its side as 32 x 48.
    EXPECT_EQ(back.Width(), 32);
    EXPECT_EQ(back.Height(), 48);
    EXPECT_TRUE(near(PixelAt(back, 8, 8), 40, 40, 220))
        << "the upright top-right block, stored first";
}

TEST_F(PixmillRun, BrokenExifIsAWarningAndTheFileConverts) {
    const fs::path data = PIXMILL_ORIENTATION_DATA;
    fs::create_directories(In());
    fs::copy_file(data / "bad_exif.jpg", In() / "bad_exif.jpg");
    const ProcessResult r = Pixmill({In(), Out(), "-png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("pixmill: " + (In() / "bad_exif.jpg").string() + ": warning: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 converted, 0 skipped, 0 failed"), std::string::npos) << r.err;
    PLAnyBmp back;
    ReadBack(Out() / "bad_exif.png", back);
    // The size is the stored one, so no turn was taken from the Exif block that could not be read.
    EXPECT_EQ(back.Width(), 32);
    EXPECT_EQ(back.Height(), 48);
}

// The metadata fixtures: 8 x 6 photos with a colour profile, Exif (camera, date, GPS), XMP and
// IPTC.
PLImageMetadata ReadMetadata(const fs::path& path) {
    // The picture is decoded only because the decoder gathers the metadata as it reads; the bitmap
    // is then dropped.
    PLAnyBmp bmp;
    PLAnyPicDecoder decoder;
    decoder.DecodeFileInto(path.string(), bmp);
    return decoder.Metadata();
}

// std::filesystem::copy_file throws when the target already exists, so a test that copies the same
// fixture again must clear the folder first.
void CopyFixture(const char* name, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(PIXMILL_METADATA_DATA) / name, to);
}

TEST_F(PixmillRun, CarriesProfileAndMetadataIntoEveryFormat) {
    const std::vector<uint8_t> profile = ReadBytes(PIXMILL_METADATA_DATA "/wide_rgb.icc");
    for (const char* input : {"photo.jpg", "photo.png", "photo.tif"}) {
        // input + 6 skips "photo." and leaves the extension, so photo.jpg goes to
        // from_jpg/photo.jpg. With a folder each, the three outputs keep one name without a
        // rename, and a failure shows which input it came from.
        CopyFixture(input, In() / (std::string("from_") + (input + 6)) / input);
    }
    for (const char* format : {"-png", "-jpg", "-tif"}) {
        for (const bool strip : {false, true}) {
            SCOPED_TRACE(std::string(format) + (strip ? " --strip" : ""));
            fs::remove_all(Out());
            std::vector<std::string> args = {In(), Out(), format};
            if (strip) args.push_back("--strip");
            const ProcessResult r = Pixmill(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
            const std::vector<std::string> files = Tree(Out());
            ASSERT_EQ(files.size(), 3u);
            for (const std::string& file : files) {
                SCOPED_TRACE(file);
                const PLImageMetadata m = ReadMetadata(Out() / file);
                // The profile stays even with --strip, since without it the stored numbers would
                // mean other colours. The metadata blocks are what the switch removes.
                EXPECT_EQ(m.icc, profile);
                if (strip) {
                    EXPECT_TRUE(m.exif.empty());
                    EXPECT_TRUE(m.xmp.empty());
                    EXPECT_TRUE(m.iptc.empty());
                } else {
                    ExpectFixtureFields(ReadFields(m));
                }
            }
        }
    }
}

TEST_F(PixmillRun, TurnedPhotoSaysSoInItsExif) {
    CopyFixture("o6_thumb.jpg", In() / "o6_thumb.jpg");
    struct Case {
        std::vector<std::string> options;
        // The Exif fields expected in the output: the orientation, the two pixel dimensions, and
        // whether a thumbnail remains.
        long orientation, pixelX, pixelY;
        bool thumbnail;
    };
    const Case cases[] = {
        {{}, 1, 8, 6, false},                    // turned upright
        {{"--no-auto-orient"}, 6, 6, 8, true},   // as stored: the block travels untouched
    };
    for (const char* format : {"-jpg", "-png", "-tif"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + (c.options.empty() ? "" : " " + c.options[0]));
            fs::remove_all(Out());
            std::vector<std::string> args = {In(), Out(), format};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ProcessResult r = Pixmill(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::vector<std::string> files = Tree(Out());
            ASSERT_EQ(files.size(), 1u);
            const MetadataFields f = ReadFields(ReadMetadata(Out() / files[0]));
            // Once the pixels are turned upright, a tag still saying 6 would make a viewer turn
            // them again, so it must become 1 and the dimensions must follow, 6 x 8 becoming 8 x
            // 6. Left as stored, the tag must stay 6.
            EXPECT_EQ(f.orientation, c.orientation);
            EXPECT_EQ(f.make, "Pixmill Cameras");
            // TIFF keeps no thumbnail; its Exif directory holds the size.
            if (std::string(format) != "-tif") {
                EXPECT_EQ(f.thumbnail, c.thumbnail);
            }
            EXPECT_EQ(f.pixelX, c.pixelX);
            EXPECT_EQ(f.pixelY, c.pixelY);
        }
    }
}

TEST_F(PixmillRun, DevelopsCameraRawFilesAndRestrictsToThem) {
    // A DNG stored turned (Orientation 6), the same bytes named as a NEF, and a PNG.
    const fs::path dng = fs::path(PIXMILL_RAW_DATA) / "cfa_o6.dng";
    fs::create_directories(In());
    fs::copy_file(dng, In() / "shot.dng");
    fs::copy_file(dng, In() / "other.NEF");
    WritePhoto(In() / "z.png");
    const struct {
        const char* restriction;
        std::vector<std::string> outputs;
    } cases[] = {
        {"", {"other.png", "shot.png", "z.png"}},
        {"raw", {"other.png", "shot.png"}},
        {"dng", {"shot.png"}},
        {"nef", {"other.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restriction);
        fs::remove_all(Out());
        std::vector<std::string> args = {In(), Out(), "-png"};
        // An empty word would be passed as a real argument, so the case without a restriction
        // leaves it out.
        if (*c.restriction) args.push_back(c.restriction);
        const ProcessResult r = Pixmill(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        // "raw" takes both camera files, while "dng" and "nef" each take one. The bytes are equal,
        // so the last two can only be told apart by extension, and ".NEF" shows that its case does
        // not matter.
        EXPECT_EQ(Tree(Out()), c.outputs);
    }
    // Developed upright once, and the camera's fields say so.
    PLAnyBmp bmp;
    ReadBack(Out() / "other.png", bmp);
    // The picture has its upright size and the tag says 1, so neither the program nor a later
    // viewer turns it a second time.
    EXPECT_EQ(bmp.Width(), 32);
    EXPECT_EQ(bmp.Height(), 24);
    const MetadataFields f = ReadFields(ReadMetadata(Out() / "other.png"));
    EXPECT_EQ(f.make, "Pixmill");
    EXPECT_EQ(f.orientation, 1);
}

TEST_F(PixmillRun, UnreadableExifWarnsOnceAndTheRestIsCarried) {
    CopyFixture("bad_exif.jpg", In() / "bad_exif.jpg");
    const ProcessResult r = Pixmill({In(), Out(), "-jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string prefix = "pixmill: " + (In() / "bad_exif.jpg").string() + ": warning: ";
    const size_t at = r.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.err;
    // Reading and writing both deal with the metadata, but the user must see the warning for this
    // file a single time.
    EXPECT_EQ(r.err.find(prefix, at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 converted"), std::string::npos) << r.err;
    const PLImageMetadata m = ReadMetadata(Out() / "bad_exif.jpg");
    // Only the unreadable block is dropped: the profile and the XMP creator of the same photo
    // still reach the output.
    EXPECT_TRUE(m.exif.empty());
    EXPECT_FALSE(m.icc.empty());
    EXPECT_TRUE(ReadFields(m).xmpCreator);
}

// The source file read as stored, its profile not applied, as "A8R8G8B8".
std::unique_ptr<PLAnyBmp> ReadAsStored(const fs::path& path) {
    auto bmp = std::make_unique<PLAnyBmp>();
    PLAnyPicDecoder().DecodeFileInto(path.string(), *bmp, PLPixelFormat::A8R8G8B8);
    return bmp;
}

TEST_F(PixmillRun, BmpAndToSrgbOutputsAreConvertedAndCarryNoProfile) {
    const std::vector<uint8_t> profile = ReadBytes(PIXMILL_METADATA_DATA "/wide_rgb.icc");
    for (const char* ext : {"jpg", "png", "tif"}) {
        CopyFixture((std::string("photo.") + ext).c_str(),
                    In() / (std::string("from_") + ext) / (std::string("photo.") + ext));
    }
    // BMP output is converted to sRGB without being asked, while PNG needs --to-srgb. The last run
    // adds --strip to show that it affects the metadata and not the conversion.
    const std::vector<std::vector<std::string>> runs = {
        {"-bmp"}, {"-png", "--to-srgb"}, {"-png", "--to-srgb", "--strip"}};
    for (const std::vector<std::string>& options : runs) {
        std::string name;
        for (const std::string& o : options) name += o + " ";
        SCOPED_TRACE(name);
        fs::remove_all(Out());
        std::vector<std::string> args = {In(), Out()};
        args.insert(args.end(), options.begin(), options.end());
        const ProcessResult r = Pixmill(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        const std::vector<std::string> files = Tree(Out());
        ASSERT_EQ(files.size(), 3u);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            // The outputs keep their folders, so "from_jpg" without its first five characters
            // gives "jpg" and leads back to the source.
            const std::string ext = fs::path(file).parent_path().string().substr(5);
            // The expected colours come from the stored pixels and the profile through a separate
            // reference, not from another run of pixmill, so an error in its conversion cannot
            // cancel out.
            const std::unique_ptr<PLAnyBmp> expected =
                SrgbReference(profile, *ReadAsStored(In() / ("from_" + ext) / ("photo." + ext)));
            PLAnyBmp back;
            ReadBack(Out() / file, back);
            ExpectSameColours(back, *expected);
            const PLImageMetadata m = ReadMetadata(Out() / file);
            EXPECT_TRUE(m.icc.empty());
            if (options[0] == "-png") {
                // Three options means the run with --strip, so Exif must be empty there and
                // present in the plain --to-srgb run.
                EXPECT_EQ(m.exif.empty(), options.size() == 3);  // kept unless --strip
            }
        }
    }
}

TEST_F(PixmillRun, BrokenProfileWarnsAndTheColoursStayAsStored) {
    CopyFixture("bad_profile.jpg", In() / "bad_profile.jpg");
    const std::unique_ptr<PLAnyBmp> stored = ReadAsStored(In() / "bad_profile.jpg");
    // The three runs cover a profile that would be carried, one that would be converted on
    // request, and one that would be converted for BMP. The result must be the same for all: a
    // warning, unchanged colours and no profile in the file.
    const std::vector<std::vector<std::string>> runs = {{"-png"}, {"-png", "--to-srgb"}, {"-bmp"}};
    for (const std::vector<std::string>& options : runs) {
        SCOPED_TRACE(options.back());
        fs::remove_all(Out());
        std::vector<std::string> args = {In(), Out()};
        args.insert(args.end(), options.begin(), options.end());
        const ProcessResult r = Pixmill(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("pixmill: " + (In() / "bad_profile.jpg").string() +
                             ": warning: colour profile ignored"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("1 converted"), std::string::npos) << r.err;
        const std::vector<std::string> files = Tree(Out());
        ASSERT_EQ(files.size(), 1u);
        PLAnyBmp back;
        ReadBack(Out() / files[0], back);
        // Without a usable profile nothing may be converted, so the reference is the stored
        // picture itself.
        ExpectSameColours(back, *stored);
        EXPECT_TRUE(ReadMetadata(Out() / files[0]).icc.empty());
    }
}

TEST_F(PixmillRun, ProfileLargerThanAJpegMarkerStaysWhole) {
    CopyFixture("big_profile.jpg", In() / "big_profile.jpg");
    const ProcessResult r = Pixmill({In(), Out(), "-jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> profile = ReadBytes(PIXMILL_METADATA_DATA "/big_rgb.icc");
    // A JPEG segment has a 16-bit length and cannot hold more than 65,535 bytes, so this profile
    // must be split over several and joined again. The check keeps the fixture large enough for
    // the test to mean that.
    ASSERT_GT(profile.size(), 65536u);
    EXPECT_EQ(ReadMetadata(Out() / "big_profile.jpg").icc, profile);
}

// The newer formats: --lossless reads back exactly (alpha included), and a lossy run writes the
// very bytes its encoder writes at that quality.
TEST_F(PixmillRun, WritesNewerFormatsLosslessExactlyAndLossyAsTheEncoderDoes) {
    PLAnyBmp source;
    FillTestImage(source, 23, 17);
    WriteImage(In() / "photo.png", PLPNGEncoder(true), source);  // with alpha
    using Codec = PLHEIFEncoder::Codec;
    // Each entry pairs the word used for both switch and extension with a function that makes the
    // lossy encoder at quality 77, the same value passed on the command line below. AVIF and HEIC
    // share one encoder class and differ in the codec.
    const std::pair<const char*, std::function<std::unique_ptr<PLPicEncoder>()>> formats[] = {
        {"webp", [] { return std::make_unique<PLWEBPEncoder>(77, false, true); }},
        {"jxl", [] { return std::make_unique<PLJXLEncoder>(77, false, true); }},
        {"avif", [] { return std::make_unique<PLHEIFEncoder>(Codec::Av1, 77, false, true); }},
        {"heic", [] { return std::make_unique<PLHEIFEncoder>(Codec::Hevc, 77, false, true); }},
    };
    for (const auto& [name, lossyEncoder] : formats) {
        SCOPED_TRACE(name);
        const std::string output = std::string("photo.") + name;
        fs::remove_all(Out());
        ProcessResult r = Pixmill({In(), Out(), std::string("-") + name, "--lossless"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(Tree(Out()), std::vector<std::string>{output});
        PLAnyBmp back;
        ReadBack(Out() / output, back);
        ASSERT_EQ(back.Width(), 23);
        ASSERT_EQ(back.Height(), 17);
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(PixelAt(back, x, y), PixelAt(source, x, y)) << x << "," << y;
        }
        fs::remove_all(Out());
        r = Pixmill({In(), Out(), std::string("-") + name, "--quality=77"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const fs::path direct = m_Dir.Path() / (std::string("direct.") + name);
        // Encodes the original bitmap without going through pixmill. As the input PNG is lossless,
        // a byte of difference means other settings or changed pixels.
        WriteImage(direct, *lossyEncoder(), source);
        EXPECT_EQ(ReadAll(Out() / output), ReadAll(direct));
    }
}

// The photo's profile, Exif and XMP go into each newer format (IPTC has no place there: a
// warning), and a file of that format hands its own on into PNG.
TEST_F(PixmillRun, CarriesMetadataIntoNewerFormatsAndOutOfThem) {
    struct Case {
        const char* format;  // the output switch's word
        bool profileAsIs;    // false: lossy JPEG XL gives back libjxl's own RGB profile
        bool checkGps;
        const char* fixture;    // a file of a newer format, below the data folder
        const char* inputWord;  // the input-format restriction that takes it alone
    };
    const Case cases[] = {
        {"webp", true, true, "webp/photo.webp", "webp"},
        {"jxl", false, true, "jxl/photo.jxl", "jxl"},
        {"heic", true, false, "heif/photo.avif", "avif"},
    };
    const std::vector<uint8_t> profile = ReadBytes(PIXMILL_METADATA_DATA "/wide_rgb.icc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The input folder is cleared as well, because the previous case leaves its fixture and
        // other.png there.
        fs::remove_all(In());
        fs::remove_all(Out());
        fs::create_directories(In());
        CopyFixture("photo.jpg", In() / "photo.jpg");
        ProcessResult r = Pixmill({In(), Out(), std::string("-") + c.format});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Leaving the IPTC data out is only a warning: the exit status stays 0 and the other
        // blocks are still carried.
        EXPECT_NE(r.err.find("IPTC data left out"), std::string::npos) << r.err;
        PLImageMetadata m = ReadMetadata(Out() / (std::string("photo.") + c.format));
        if (c.profileAsIs) {
            EXPECT_EQ(m.icc, profile);
        } else {
            EXPECT_EQ(PLProfileSpaceOf(m.icc), PLProfileSpace::Rgb);
        }
        MetadataFields fields = ReadFields(m);
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        if (c.checkGps) {
            // Exif stores the position as fractions, so it is compared with a tolerance of 0.00001
            // degrees.
            EXPECT_NEAR(fields.gpsLatitude, 48.8584, 1e-5);
        }
        EXPECT_TRUE(fields.xmpCreator);

        // Only the newer format's file is taken, and its metadata goes on into PNG.
        fs::remove_all(In());
        fs::create_directories(In());
        const fs::path fixture = fs::path(PIXMILL_METADATA_DATA) / ".." / c.fixture;
        fs::copy_file(fixture, In() / fixture.filename());
        // A second image that the restriction must leave out. Were it taken too, other.png would
        // appear beside photo.png. In the last case the output above is HEIC but the fixture read
        // here is AVIF.
        WritePhoto(In() / "other.png");
        fs::remove_all(Out());
        r = Pixmill({In(), Out(), "-png", c.inputWord});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(Tree(Out()), std::vector<std::string>{"photo.png"});
        m = ReadMetadata(Out() / "photo.png");
        // Here the profile must match byte for byte for the JPEG XL fixture too; the looser check
        // above is only for writing that format lossily.
        EXPECT_EQ(m.icc, profile);
        fields = ReadFields(m);
        EXPECT_EQ(fields.make, "Pixmill Cameras");
        EXPECT_TRUE(fields.xmpCreator);
    }
}

}  // namespace
