// Output name patterns (--name) through the built pixmill, on real image files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "PLAnyBmp.h"
#include "PLPNGEncoder.h"
#include "encoder_test_support.h"
#include "pixmill_process.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

void WritePng(const fs::path& path, int width, int height) {
    PLAnyBmp bmp;
    FillTestImage(bmp, width, height);
    fs::create_directories(path.parent_path());
    EncodeToFile(PLPNGEncoder(false), bmp, path.string());
}

// Sets a file's modification time to a local date and time.
void SetLocalMtime(const fs::path& path, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon stays on the same calendar day if the clock shifts by an hour, and it is the 12.00.00
    // that the date test expects in a name.
    tm.tm_hour = 12;
    // A negative value makes mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    // Sets access and modification time alike. A failed ASSERT leaves only this helper, so the
    // calling test carries on, marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Maps each name relative to root to the file's bytes, so comparing two maps checks names and
// contents together. A missing root gives an empty map.
std::map<std::string, std::string> Contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const std::string& name : Tree(root)) files[name] = ReadAll(root / name);
    return files;
}

class PixmillNames : public ::testing::Test {
protected:
    fs::path In() const { return m_Dir.Path() / "in"; }
    fs::path Out() const { return m_Dir.Path() / "out"; }

    ProcessResult Pixmill(std::vector<std::string> args) {
        // RunProcess starts args[0] as a path, so the executable has to come first.
        args.insert(args.begin(), PIXMILL_EXE);
        return RunProcess(args);
    }

    TempFolder m_Dir;
};

TEST_F(PixmillNames, ExpandsEveryToken) {
    WritePng(In() / "Trip/x.png", 20, 10);
    WritePng(In() / "Trip/y.tif.png", 8, 6);
    WriteText(In() / "Trip/notes.txt", "no image: takes no number");
    // A PNG by its first bytes that cannot be read: numbered, then failed.
    WriteText(In() / "Trip/z.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
    // Sorts after the unreadable z.png, so its number 4 shows that z.png used up 3 while notes.txt
    // used none.
    WritePng(In() / "Trip/zz.png", 4, 4);
    SetLocalMtime(In() / "Trip/x.png", 2019, 3, 4);
    SetLocalMtime(In() / "Trip/y.tif.png", 2020, 12, 31);
    SetLocalMtime(In() / "Trip/zz.png", 2020, 1, 2);
    struct Case {
        const char* pattern;
        // Compared element by element, so the names stand in the order Tree gives: "same-2.png"
        // comes before "same.png" because '-' sorts before '.'. A slash in the pattern makes a
        // folder, but one produced by a date format becomes an underscore, as in 2019_03.
        std::vector<std::string> tree;
    } cases[] = {
        {"{folder}-{n:3}-{name}", {"Trip-001-x.png", "Trip-002-y.tif.png", "Trip-004-zz.png"}},
        {"{n}", {"1.png", "2.png", "4.png"}},
        {"{w}x{h}_{name}", {"20x10_x.png", "4x4_zz.png", "8x6_y.tif.png"}},
        {"{date}/{{{name}}}",
         {"2019-03-04/{x}.png", "2020-01-02/{zz}.png", "2020-12-31/{y.tif}.png"}},
        {"{date:%Y/%m}", {"2019_03.png", "2020_01.png", "2020_12.png"}},
        {"{date:%Y}/{date:%m}/{name}", {"2019/03/x.png", "2020/01/zz.png", "2020/12/y.tif.png"}},
        // Names planned before reading keep the unreadable file's name taken, as plain names do.
        {"same", {"same-2.png", "same-4.png", "same.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Output of the previous pattern would otherwise show up in the tree.
        fs::remove_all(Out());
        const ProcessResult r = Pixmill({In(), Out(), "-png", "-nopres", "--name", c.pattern});
        EXPECT_EQ(r.exitCode, 1) << r.err;  // z.png fails
        EXPECT_EQ(Tree(Out()), c.tree) << r.err;
    }
}

TEST_F(PixmillNames, DatesComeFromTheExifElseTheFileTime) {
    fs::create_directories(In());
    fs::copy_file(fs::path(PIXMILL_METADATA_DATA) / "photo.jpg", In() / "photo.jpg");
    WritePng(In() / "plain.png", 3, 3);
    // Without the Exif date the photo would land in 2001/ rather than 2021/.
    SetLocalMtime(In() / "photo.jpg", 2001, 1, 1);  // the Exif date wins
    SetLocalMtime(In() / "plain.png", 2018, 7, 9);
    const ProcessResult r =
        Pixmill({In(), Out(), "-png", "--name={date:%Y}/{date:%Y-%m-%d %H.%M.%S} {name}"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"2018/2018-07-09 12.00.00 plain.png",
                                                     "2021/2021-06-15 10.20.30 photo.png"}));
}

TEST_F(PixmillNames, ABadPatternIsAUsageErrorAndWritesNothing) {
    WritePng(In() / "x.png", 2, 2);
    // Covers an unknown token, unbalanced braces, paths that are absolute or climb with "..", an
    // empty pattern or last part, a zero width and an empty date format.
    for (const char* pattern : {"{nam}", "{name", "name}", "/abs/{name}", "a/../{name}", "..", "",
                                "{name}/", "{n:0}", "{date:}"}) {
        SCOPED_TRACE(pattern);
        const ProcessResult r = Pixmill({In(), Out(), "-png", "--name", pattern});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("--name '" + std::string(pattern) + "'"), std::string::npos) << r.err;
        // Out is never cleared in this loop, so a folder left by one pattern fails the later ones
        // as well.
        EXPECT_FALSE(fs::exists(Out()));
    }
}

TEST_F(PixmillNames, CollisionsGetTheSameNamesWhateverTheWorkers) {
    for (int i = 0; i < 9; ++i) {
        // The three images in each folder differ in size, so under {folder} a swapped suffix
        // changes the contents and not just the order of work. Under {h}/p five images compete for
        // 5/p and four for 6/p.
        WritePng(In() / ("d" + std::to_string(i % 3)) / ("p" + std::to_string(i) + ".png"),
                 24 - i % 4, 5 + i % 2);
    }
    for (const char* pattern : {"{h}/p", "{folder}"}) {
        SCOPED_TRACE(pattern);
        std::map<std::string, std::string> first;
        for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
            fs::remove_all(Out());
            const ProcessResult r =
                Pixmill({In(), Out(), "-png", "-nopres", "--name", pattern, jobs});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::map<std::string, std::string> files = Contents(Out());
            // Fewer than nine would mean that one colliding output replaced another.
            EXPECT_EQ(files.size(), 9u);
            // The single-worker run comes first and becomes the reference for the run with four.
            if (first.empty()) first = files;
            EXPECT_EQ(files, first) << jobs;
        }
    }
}

TEST_F(PixmillNames, SharesNumberTheirFilesAsOneRun) {
    for (int i = 0; i < 10; ++i) {
        WritePng(In() / ("f" + std::to_string(i) + ".png"), 2 + i, 2);
    }
    // Sorts between f5 and f6; if it took a number, f9 would get 11 instead of 10.
    WriteText(In() / "f5a.txt", "not an image");
    for (const char* pattern : {"{n:2}-{name}", "{n:2}-{w}"}) {
        SCOPED_TRACE(pattern);
        fs::remove_all(Out());
        const fs::path one = m_Dir.Path() / "one";
        fs::remove_all(one);
        ASSERT_EQ(Pixmill({In(), one, "-png", "--name", pattern}).exitCode, 0);
        // Out is kept between the shards, so their outputs add up to one tree to compare with the
        // unsharded run.
        for (int k = 1; k <= 3; ++k) {
            const ProcessResult r = Pixmill(
                {In(), Out(), "-png", "--name", pattern, "--shard", std::to_string(k) + "/3"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(Contents(Out()), Contents(one));
        // Equal trees could still share the same wrong numbering. The tenth image, f9, is 2 + 9 =
        // 11 wide, so its name is 10-f9 or 10-11, depending on the pattern.
        EXPECT_TRUE(fs::exists(one / "10-f9.png") || fs::exists(one / "10-11.png"));
    }
}

TEST_F(PixmillNames, ADryRunShowsTheNames) {
    WritePng(In() / "a.png", 7, 3);
    WritePng(In() / "b.png", 5, 3);
    const ProcessResult r = Pixmill({In(), Out(), "-png", "--dry-run", "--name={h}/{name}-{w}"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One line per image, source and target split by a tab. The 7x3 image a.png gives 3/a-7.png,
    // so sizes are filled in although nothing is written.
    EXPECT_EQ(r.out, (In() / "a.png").string() + "\t" + (Out() / "3/a-7.png").string() + "\n" +
                         (In() / "b.png").string() + "\t" + (Out() / "3/b-5.png").string() + "\n");
    EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
