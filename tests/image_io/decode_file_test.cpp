// DecodeFileInto as a whole: opening, detection, the error codes and texts, and that no file
// stays open or mapped after any failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "decode_error.h"
#include "test_images.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and
        // holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "image_io_test_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempDir() {
        // The overload with an error code doesn't report a failed removal by throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// The stream is a temporary, closed at the end of the statement, so the bytes can be read back as
// soon as this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes path and returns the exception it throws (code 0 when none).
PLTextException DecodeError(const std::string& path, PLBmp* target = nullptr) {
    PLAnyBmp bmp;
    return DecodeFileError(path, target ? *target : bmp);
}

// The frame that many decoder messages carry. End-of-file errors come without it, so their
// expected texts are written out in full.
std::string Framed(const std::string& message) { return "Decoder error: " + message + "\n"; }

// The directory iterator holds a descriptor of its own while it counts. It is included each time,
// so compare two counts and don't read one as an absolute number.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Looks for the bare file name anywhere in the process's map list, so the name must not also be
// part of a library's or another mapped file's name.
bool IsMapped(const std::string& path) {
    return ReadFile("/proc/self/maps").find(fs::path(path).filename().string()) != std::string::npos;
}

}  // namespace

TEST(DecodeFileInto, OpenFailuresCarryTheirCodeAndThePath) {
    TempDir dir;
    const std::string empty = (dir.Path() / "empty.bmp").string();
    WriteFile(empty, "");
    const std::string fifo = (dir.Path() / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (dir.Path() / "missing.jpg").string();
    // rgb.jpg is an ordinary file, so the path fails on its folder part and not on a missing last
    // name.
    const std::string notDir = DataPath("rgb.jpg") + "/x.jpg";

    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {empty, 5},                       // an empty file cannot be mapped
        {missing, 3},                     // not found
        {notDir, 3},                      // a file used as a folder
        {dir.Path().string(), 4},         // a folder is no regular file
        {fifo, 4},                        // neither is a FIFO, and opening it must not block
    };
    for (const Case& c : cases) {
        const PLTextException e = DecodeError(c.path);
        EXPECT_EQ(e.Code(), c.code) << c.path;
        EXPECT_EQ(e.Text(), Framed("Opening " + c.path + " failed")) << c.path;
    }
}

TEST(DecodeFileInto, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = (dir.Path() / "secret.png").string();
    WriteFile(path, ReadFile(DataPath("rgb8.png")));
    // The file loses all its permissions, yet TempDir can still delete it, because deletion
    // depends on the rights of the folder.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(DecodeError(path).Code(), 5);
}

TEST(DecodeFileInto, LongPathIsNotQuoted) {
    // 898 bytes plus the terminating zero still fit; one more byte does not. Short missing
    // folders keep every name within the system's limits, so both fail as "not found".
    TempDir dir;
    // Grows in steps of 7 bytes and stops between 880 and 886, which leaves 12 to 18 letters for
    // the last name.
    std::string base = dir.Path().string() + "/";
    while (base.size() < 880) base += "folder/";
    const std::string fits = base + std::string(898 - base.size(), 'a');
    const std::string tooLong = base + std::string(899 - base.size(), 'a');
    EXPECT_EQ(DecodeError(fits).Code(), 3);
    EXPECT_EQ(DecodeError(fits).Text(), Framed("Opening " + fits + " failed"));
    // Only the text changes for the longer path: the code is still 3, so the system was asked for
    // the full name and the placeholder is used just for the message.
    const PLTextException e = DecodeError(tooLong);
    EXPECT_EQ(e.Code(), 3);
    EXPECT_EQ(e.Text(), Framed("Opening {{Filename too long}} failed"));
}

TEST(DecodeFileInto, FailuresByContent) {
    // Unrecognised content is code 8 and framed; recognised but cut-off content is code 11 with
    // the same unframed text for BMP, JPEG, PNG and GIF.
    struct Case {
        const char* file;
        int code;
        std::string text;
    } cases[] = {
        {"text.txt", 8, Framed("Unknown file type.")},
        {"preview_zero_length.eps", 8, Framed("Unknown file type.")},
        {"truncated.bmp", 11, "End of file reached while decoding.\n"},
        {"truncated.jpg", 11, "End of file reached while decoding.\n"},
        {"truncated.png", 11, "End of file reached while decoding.\n"},
        {"truncated.gif", 11, "End of file reached while decoding.\n"},
    };
    for (const Case& c : cases) {
        const PLTextException e = DecodeError(DataPath(c.file));
        EXPECT_EQ(e.Code(), c.code) << c.file;
        EXPECT_EQ(e.Text(), c.text) << c.file;
    }
}

TEST(DecodeFileInto, MetafilesAreChosenByTheirOwnNameOnly) {
    TempDir dir;
    // Real JPEG data, so the first decode succeeds and the later ones can fail only because of the
    // file name.
    const std::string jpeg = ReadFile(DataPath("rgb.jpg"));
    // A folder named like a metafile does not make its JPEG one.
    fs::create_directory(dir.Path() / "Holiday.WMF");
    const std::string inFolder = (dir.Path() / "Holiday.WMF" / "photo.jpg").string();
    WriteFile(inFolder, jpeg);
    PLAnyBmp bmp;
    PLAnyPicDecoder().DecodeFileInto(inFolder, bmp);
    EXPECT_EQ(bmp.Width(), 13);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::R8G8B8);

    // The mixed case in the second name checks that the extension is compared without regard to
    // case.
    for (const char* name : {"drawing.wmf", "DRAWING.Emf"}) {
        const std::string path = (dir.Path() / name).string();
        WriteFile(path, jpeg);
        const PLTextException e = DecodeError(path);
        EXPECT_EQ(e.Code(), 6) << name;
        EXPECT_EQ(e.Text(), Framed("Windows Metafile functions failed to load this image.")) << name;
    }
}

TEST(DecodeFileInto, TargetUntouchedWhenTheTypeIsUnknown) {
    PLWinBmp bmp;
    // An unusual small size in a known format, so that any reallocation during the failed decode
    // would show below.
    bmp.Allocate(3, 2, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(DecodeError(DataPath("text.txt"), &bmp).Code(), 8);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
}

TEST(DecodeFileInto, ReplacesTheTargetsSizeFormatAndPalette) {
    PLWinBmp bmp;
    // Larger than the picture and of another format, so nothing of the old bitmap may survive: 40
    // x 30 becomes 13 x 7, and 32 bits become 8 with a palette.
    bmp.Allocate(40, 30, PLPixelFormat::A8R8G8B8);
    PLAnyPicDecoder().DecodeFileInto(DataPath("pal8.png"), bmp);
    EXPECT_EQ(bmp.Width(), 13);
    EXPECT_EQ(bmp.Height(), 7);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::I8);
    EXPECT_EQ(MaxDifference(bmp, LoadReference("pal16.ppm")), 0);
}

TEST(DecodeFileInto, ConvertsIntoARequestedFormat) {
    PLAnyBmp bmp;
    // The grey picture has to come out in the format passed here, with its values unchanged.
    PLAnyPicDecoder().DecodeFileInto(DataPath("grey8.png"), bmp, PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
    EXPECT_EQ(MaxDifference(bmp, LoadReference("grey.pgm")), 0);
}

TEST(DecodeFileInto, ReportsProgress) {
    struct Recorder : PLIProgressNotification {
        std::vector<double> parts;
        void OnProgress(double part) override { parts.push_back(part); }
    } recorder;
    PLAnyBmp bmp;
    // Unspecified asks for no particular format; it is passed only to reach the progress argument
    // behind it.
    PLAnyPicDecoder().DecodeFileInto(DataPath("rgb8.png"), bmp, PLPixelFormat::Unspecified, &recorder);
    // Compares the whole list, so an extra, missing or repeated report fails as well as a wrong
    // value.
    EXPECT_EQ(recorder.parts, (std::vector<double>{0.0, 1.0}));
}

TEST(DecodeFileInto, LeavesNoDescriptorOrMappingBehind) {
    TempDir dir;
    const std::string empty = (dir.Path() / "empty").string();
    WriteFile(empty, "");
    const std::string paths[] = {
        empty, DataPath("text.txt"), DataPath("truncated.bmp"), DataPath("truncated.jpg"),
        DataPath("truncated.png"), DataPath("truncated.gif"), DataPath("preview_zero_length.eps"),
        DataPath("rgb_tiles_lzw_be.tif"), DataPath("preview.eps"), DataPath("transparent.gif"),
    };
    // Counted after the scratch file is written and before the first decode, as the baseline for
    // each path.
    const size_t before = OpenDescriptors();
    for (const std::string& path : paths) {
        // The outcome is ignored on purpose: the descriptor and the mapping must be gone whether
        // the decode throws or succeeds. Checking inside the loop names the file that leaked.
        DecodeError(path);
        EXPECT_FALSE(IsMapped(path)) << path;
        EXPECT_EQ(OpenDescriptors(), before) << path;
    }
}

TEST(DecodeFileInto, LibrariesNeverPrint) {
    // Files that make libjpeg, libpng, libtiff and giflib warn or fail.
    const char* files[] = {"truncated.jpg", "truncated.png", "truncated.gif", "truncated.bmp",
                           "rgb_jpeg.tif", "ycbcr_jpeg.tif", "preview.eps", "bw_g4.tif"};
    // Capturing works on the process's output descriptors, so it also catches what the C libraries
    // print. Both captures are ended before the first EXPECT, so that a failure message is not
    // swallowed itself.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const char* file : files) DecodeError(DataPath(file));
    DecodeError(DataPath("rgb8.png") + ".missing");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}
