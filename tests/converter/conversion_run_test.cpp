/*
 * Runs whole conversions on small folder trees in a temporary folder and checks the files written,
 * the summary and the outcomes reported. The sources are short texts that the fake steps decode,
 * so a test can set the size and colour of an image in one line. The fixture's Run prepares the
 * options, makes a new RecordingReporter and calls RunConversion; the test then reads the reporter
 * and the output tree. Much of it concerns output names, which must come out the same whatever the
 * number of workers or shares.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "ConversionRun.h"
#include "FileSystem.h"
#include "SourceScan.h"
#include "TemporaryFiles.h"
#include "encoder_test_support.h"
#include "fake_steps.h"
#include "reference_readers.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Keeps what a run reports so that a test can look at it after the run has returned. FileDone and
// Problem lock the mutex and may be called from several workers at once; Started, Stopped and
// Finished do not, so their calls must not overlap. The tests read the fields without the lock,
// which is right only once the run is over.
class RecordingReporter : public RunReporter {
public:
    void Started(size_t total) override { started = total; }
    void FileDone(const FileOutcome& o, size_t done, size_t) override {
        std::lock_guard lock(mutex);
        // The key is the full source path, so a second report for the same file would replace the
        // first.
        outcomes[o.source] = o;
        // Workers may report out of order, so the highest count is kept and not the latest.
        lastDone = std::max(lastDone, done);
    }
    void Problem(const std::string& text) override {
        std::lock_guard lock(mutex);
        problems.push_back(text);
    }
    void Stopped(RunStop s, const std::string& error, size_t notTaken) override {
        stops.push_back({s, error, notTaken});
    }
    void Finished(const RunSummary&) override { finished = true; }

    struct Stop {
        RunStop stop;
        std::string error;
        size_t notTaken;
    };
    std::mutex mutex;
    size_t started = 0, lastDone = 0;
    bool finished = false;
    std::vector<Stop> stops;
    std::map<std::string, FileOutcome> outcomes;
    std::vector<std::string> problems;
};

class ConversionRunTest : public ::testing::Test {
protected:
    fs::path In() const { return m_Dir.Path() / "in"; }
    fs::path Out() const { return m_Dir.Path() / "out"; }

    // The two jobs also matter to the test of a refusing destination, which derives from them how
    // many files may still be in hand when the run stops.
    ConverterOptions Options(OutputFormat format = OutputFormat::Bmp) const {
        ConverterOptions o;
        o.source = In().string();
        o.destination = Out().string();
        o.format = format;
        o.jobs = 2;
        return o;
    }

    RunSummary Run(const ConverterOptions& options, const ConversionSteps& steps = FakeSteps()) {
        TemporaryFiles temporaries;
        return Run(options, temporaries, steps);
    }

    RunSummary Run(const ConverterOptions& options, TemporaryFiles& temporaries,
                   const ConversionSteps& steps = FakeSteps()) {
        // CheckAndPrepare gets a copy, so anything it changes stays out of the caller's options
        // and a test can run them again, as the loop over the shares does. An empty text from it
        // means that the options are accepted.
        ConverterOptions o = options;
        EXPECT_EQ(CheckAndPrepare(o), "");
        // Each run starts with an empty record. A reference into the outcomes of an earlier run is
        // dangling from here on.
        reporter = std::make_unique<RecordingReporter>();
        return RunConversion(o, steps, temporaries, *reporter);
    }

    TempFolder m_Dir;
    std::unique_ptr<RecordingReporter> reporter;
};

TEST_F(ConversionRunTest, KeepsTheFolderStructureAndRenamesCollisions) {
    // The numbers are width, height and then the red, green and blue that fill the whole image.
    // FAKEA in place of FAKE gives an image with alpha.
    WriteText(In() / "a.png", "FAKE 2 2 1 2 3");
    WriteText(In() / "a.jpg", "FAKE 2 2 4 5 6");
    WriteText(In() / "sub/a.gif", "FAKE 3 1 7 8 9");
    WriteText(In() / "sub/deeper/b.tiff", "FAKE 1 1 0 0 0");
    const RunSummary s = Run(Options());
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a-2.bmp", "a.bmp", "sub/a.bmp", "sub/deeper/b.bmp"}));
    // Sorted order: a.jpg comes before a.png and keeps the plain name.
    EXPECT_EQ(ReadAll(Out() / "a.bmp").size(), 54u + 2 * 8);
    // The pixels of these files start after 54 header bytes and are stored blue first, so byte 54
    // is the last number of the source text: 6 for a.jpg, 3 for a.png. The size above follows from
    // 2 rows of 2 * 3 = 6 bytes, each padded to 8.
    EXPECT_EQ(static_cast<uint8_t>(ReadAll(Out() / "a.bmp")[54]), 6);  // blue of a.jpg
    EXPECT_EQ(static_cast<uint8_t>(ReadAll(Out() / "a-2.bmp")[54]), 3);
    EXPECT_EQ(s.converted, 4u);
    EXPECT_EQ(s.failed, 0u);
    ASSERT_EQ(s.renamed.size(), 1u);
    EXPECT_EQ(s.renamed[0].first, (In() / "a.png").string());
    EXPECT_EQ(s.renamed[0].second, (Out() / "a-2.bmp").string());
}

TEST_F(ConversionRunTest, FlattensWithoutStructureAndNeverOverwritesAnEarlierOutput) {
    WriteText(In() / "x.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "one/x.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "two/x.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "two/x-2.png", "FAKE 1 1 0 0 0");
    ConverterOptions o = Options(OutputFormat::Png);
    o.preserveStructure = false;
    const RunSummary s = Run(o);
    // Traversal: one/x.png, two/x-2.png, two/x.png, x.png.
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"x-2.png", "x-3.png", "x-4.png", "x.png"}));
    EXPECT_EQ(reporter->outcomes[(In() / "one/x.png").string()].detail, (Out() / "x.png").string());
    EXPECT_EQ(reporter->outcomes[(In() / "two/x-2.png").string()].detail, (Out() / "x-2.png").string());
    EXPECT_EQ(reporter->outcomes[(In() / "two/x.png").string()].detail, (Out() / "x-3.png").string());
    EXPECT_EQ(reporter->outcomes[(In() / "x.png").string()].detail, (Out() / "x-4.png").string());
    // two/x-2.png got the name it asked for, so it is not counted. Only two/x.png, which found x
    // and x-2 taken and became x-3, and x.png, which became x-4, were renamed.
    EXPECT_EQ(s.renamed.size(), 2u);
}

TEST_F(ConversionRunTest, NoOutputTakesTheNameOfAFolderTheRunMakes) {
    WriteText(In() / "x.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "x.bmp/y.png", "FAKE 1 1 0 0 0");  // not made yet when the names are planned
    // Here the name in question belongs to a folder in the middle of a path: deep.png would become
    // deep.bmp, which the run needs as the parent of er, so it becomes deep-2.bmp.
    WriteText(In() / "deep.bmp/er/z.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "deep.png", "FAKE 1 1 0 0 0");
    const RunSummary s = Run(Options());
    EXPECT_EQ(s.converted, 4u);
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"deep-2.bmp", "deep.bmp/er/z.bmp", "x-2.bmp",
                                                     "x.bmp/y.bmp"}));
}

TEST_F(ConversionRunTest, RestrictsToTheInputFormatInAnyCase) {
    WriteText(In() / "a.JPG", "FAKE 1 1 0 0 0");
    WriteText(In() / "b.jpeg", "FAKE 1 1 0 0 0");
    WriteText(In() / "c.png", "FAKE 1 1 0 0 0");
    // Only the last extension counts, so this file is no jpg.
    WriteText(In() / "d.jpg.txt", "FAKE 1 1 0 0 0");
    ConverterOptions o = Options();
    o.inputFormat = "jpg";
    const RunSummary s = Run(o);
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    // Files of another format are left out of the total from the start, unlike a file that is no
    // image, which is counted and reported as skipped.
    EXPECT_EQ(reporter->started, 2u);
    EXPECT_EQ(s.converted, 2u);
}

TEST_F(ConversionRunTest, ReportsABrokenFileSkipsANonImageAndConvertsTheRest) {
    WriteText(In() / "good1.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "broken.png", "FAKE-BROKEN");
    WriteText(In() / "notes.txt", "shopping list");
    WriteText(In() / "good2.png", "FAKE 1 1 0 0 0");
    const RunSummary s = Run(Options());
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"good1.bmp", "good2.bmp"}));
    EXPECT_EQ(s.converted, 2u);
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(s.failed, 1u);
    const FileOutcome& broken = reporter->outcomes[(In() / "broken.png").string()];
    EXPECT_EQ(broken.kind, FileOutcome::Kind::Failed);
    EXPECT_EQ(broken.detail, "End of file reached while decoding.");
    EXPECT_EQ(reporter->outcomes[(In() / "notes.txt").string()].kind, FileOutcome::Kind::Skipped);
    // The skipped and the failed file count as done too; otherwise the progress would stop short
    // of the total.
    EXPECT_EQ(reporter->lastDone, 4u);
}

TEST_F(ConversionRunTest, AFailedFilterWritesNothing) {
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    // The first flag makes the fake filter exchange red and blue, the second makes it fail.
    const RunSummary s = Run(Options(), FakeSteps(true, true));
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(reporter->outcomes[(In() / "a.png").string()].detail, "Error during filtering!");
    EXPECT_TRUE(Tree(Out()).empty());
}

TEST_F(ConversionRunTest, WritesTheFilteredImageAndKeepsAlphaInPng) {
    WriteText(In() / "opaque.bmp", "FAKE 2 1 10 20 30");
    WriteText(In() / "alpha.bmp", "FAKEA 2 1 10 20 30");
    Run(Options(OutputFormat::Png), FakeSteps(true));
    const DecodedImage opaque = ReadPngReference((Out() / "opaque.png").string());
    EXPECT_EQ(opaque.channels, 3);
    EXPECT_EQ(opaque.pixels, (std::vector<uint8_t>{30, 20, 10, 30, 20, 10}));  // red and blue exchanged
    const DecodedImage alpha = ReadPngReference((Out() / "alpha.png").string());
    EXPECT_EQ(alpha.channels, 4);
    // The exchange of red and blue leaves the fourth byte, the alpha of 128, as it was.
    EXPECT_EQ(alpha.pixels, (std::vector<uint8_t>{30, 20, 10, 128, 30, 20, 10, 128}));
}

TEST_F(ConversionRunTest, DestinationEqualToSourceLeavesEverySourceByteUnchanged) {
    WriteText(In() / "a.bmp", "FAKE 1 1 0 0 0");    // its output name is its own name
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "a-2.bmp", "not an image");    // a source file that an output must not take
    WriteText(In() / "sub/c.bmp", "FAKE 1 1 0 0 0");
    std::map<std::string, std::string> before;
    for (const auto& name : Tree(In())) before[name] = ReadAll(In() / name);
    ConverterOptions o = Options();
    o.destination = o.source + "/";  // another spelling of the same folder
    const RunSummary s = Run(o);
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadAll(In() / name), bytes) << name;
    // a.bmp cannot take its own name, as that is a source, nor a-2.bmp, which is a source as well
    // even though it is no image, so it becomes a-3.bmp. a.png comes next and gets a-4.bmp.
    EXPECT_EQ(Tree(In()), (std::vector<std::string>{"a-2.bmp", "a-3.bmp", "a-4.bmp", "a.bmp", "a.png",
                                                     "sub/c-2.bmp", "sub/c.bmp"}));
    EXPECT_EQ(s.converted, 3u);
}

TEST_F(ConversionRunTest, DestinationInsideSourceIsNotEntered) {
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "out/old.png", "FAKE 1 1 0 0 0");  // an earlier run's output
    ConverterOptions o = Options();
    o.destination = (In() / "out").string();
    // old.png lies below the source folder, but a second conversion would mean that the
    // destination had been scanned.
    const RunSummary s = Run(o);
    EXPECT_EQ(s.converted, 1u);
    EXPECT_EQ(Tree(In() / "out"), (std::vector<std::string>{"a.bmp", "old.png"}));
}

TEST_F(ConversionRunTest, DoesNotFollowLinksToFoldersButTakesLinksToFiles) {
    WriteText(m_Dir.Path() / "elsewhere/e.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    fs::create_directory_symlink(m_Dir.Path() / "elsewhere", In() / "linked");
    // This link leads back to the folder it lies in, so a scan that followed it would go round in
    // circles.
    fs::create_directory_symlink(In(), In() / "loop");
    fs::create_symlink(m_Dir.Path() / "elsewhere/e.png", In() / "file-link.png");
    Run(Options());
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a.bmp", "file-link.bmp"}));
}

TEST_F(ConversionRunTest, ReplacesEarlierOutputsOrSkipsThemWhenAsked) {
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "b.png", "FAKE 1 1 0 0 0");
    WriteText(Out() / "a.bmp", "earlier");
    ConverterOptions o = Options();
    o.skipExisting = true;
    RunSummary s = Run(o);
    EXPECT_EQ(ReadAll(Out() / "a.bmp"), "earlier");
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(s.converted, 1u);
    s = Run(Options());
    EXPECT_NE(ReadAll(Out() / "a.bmp"), "earlier");
    EXPECT_EQ(s.converted, 2u);
    // A file left by an earlier run is replaced under its own name. Numbers are for names that
    // clash within a run, with a source file or with a folder.
    EXPECT_EQ(s.renamed.size(), 0u);
}

TEST_F(ConversionRunTest, ResultsDoNotDependOnTheNumberOfJobs) {
    for (int i = 0; i < 30; ++i) {
        // The remainders by 3, 7 and 2 together repeat only after 42, so all 30 paths differ.
        // Without the folders just 7 * 2 = 14 names are left, and all of them become .bmp, so many
        // outputs need a number.
        const std::string name = "f" + std::to_string(i % 7) + (i % 2 ? ".png" : ".jpg");
        WriteText(In() / ("d" + std::to_string(i % 3)) / name, "FAKE 3 2 " + std::to_string(i) + " 1 2");
    }
    std::map<std::string, std::string> first;
    for (int jobs : {1, 4}) {
        fs::remove_all(Out());
        ConverterOptions o = Options();
        o.preserveStructure = false;
        o.jobs = jobs;
        const RunSummary s = Run(o);
        std::map<std::string, std::string> files;
        for (const auto& name : Tree(Out())) files[name] = ReadAll(Out() / name);
        // The pass with one job sets the expected names and bytes for the pass with four.
        if (first.empty()) first = files;
        EXPECT_EQ(files, first) << jobs << " jobs";
        EXPECT_EQ(s.converted, 30u);
    }
}

TEST_F(ConversionRunTest, AnOutputFolderThatCannotBeMadeFailsItsFilesOnly) {
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    fs::create_directories(Out() / "a.bmp");  // a folder where the output would go: renamed
    WriteText(In() / "sub/b.png", "FAKE 1 1 0 0 0");
    WriteText(Out() / "sub", "a file where the output folder would go");
    const RunSummary s = Run(Options());
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(s.converted, 1u);
    const FileOutcome& b = reporter->outcomes[(In() / "sub/b.png").string()];
    EXPECT_NE(b.detail.find("cannot create folder"), std::string::npos) << b.detail;
    // The folder a.bmp is still there but is not listed, because Tree names files only.
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"a-2.bmp", "sub"}));
}

// A destination that takes the first output and refuses the rest with error: creating the
// temporary file, writing it (into /dev/full, a real ENOSPC from the encoder's writes) or
// renaming it into place fails.
class RefusingDestination : public TemporaryFiles {
public:
    enum class Step { Create, Write, Publish };
    RefusingDestination(Step step, int error) : m_Step(step), m_Error(error) {}

    int Create(const std::string& folder, std::string& path) override {
        // Counts the refused attempts too. The first file always gets through, so each case has
        // one finished output before the trouble starts.
        if (++creates == 1 || m_Step == Step::Publish) return TemporaryFiles::Create(folder, path);
        if (m_Step == Step::Create) {
            errno = m_Error;
            return -1;
        }
        const int fd = TemporaryFiles::Create(folder, path);
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        // Puts /dev/full behind the descriptor number that the caller gets, so the writes fail
        // while path still names the real temporary file. The extra descriptor can then be closed,
        // as the duplicate stays open on its own.
        if (fd >= 0 && full >= 0) ::dup2(full, fd);
        if (full >= 0) ::close(full);
        return fd;
    }

    int Publish(const std::string& path, const std::string& finalPath, bool replace) override {
        // Publishing is counted only in the Publish case, since the test on the left ends the
        // condition in the others.
        if (m_Step != Step::Publish || ++m_Publishes == 1)
            return TemporaryFiles::Publish(path, finalPath, replace);
        // The real Publish is not reached on this way, so the temporary file has to be removed
        // here before the error is returned.
        Discard(path);
        return m_Error;
    }

    std::atomic<int> creates{0};

private:
    Step m_Step;
    int m_Error;
    std::atomic<int> m_Publishes{0};
};

TEST_F(ConversionRunTest, AFullOrReadOnlyDestinationStopsTheRunOtherWriteErrorsFailTheFileOnly) {
    using Step = RefusingDestination::Step;
    // A full disk, a used-up quota or a read-only file system would meet every later file as well,
    // so these stop the run. EACCES and EIO may concern a single file, so there the run goes on
    // and tries all of them.
    struct Case {
        Step step;
        int error;
        RunStop stop;
        const char* reason;  // of the files not taken
    } cases[] = {
        {Step::Write, ENOSPC, RunStop::DestinationFull,
         "not converted: the destination is full (No space left on device)"},
        {Step::Create, EDQUOT, RunStop::DestinationFull,
         "not converted: the destination is full (Disk quota exceeded)"},
        {Step::Publish, ENOSPC, RunStop::DestinationFull,
         "not converted: the destination is full (No space left on device)"},
        {Step::Create, EROFS, RunStop::DestinationReadOnly,
         "not converted: the destination is read-only (Read-only file system)"},
        {Step::Create, EACCES, RunStop::None, ""},
        {Step::Publish, EIO, RunStop::None, ""},
    };
    constexpr size_t kFiles = 10;
    for (size_t i = 0; i < kFiles; ++i)
        WriteText(In() / ("p" + std::to_string(i) + ".png"), "FAKE 2 2 1 2 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(SystemErrorText(c.error));
        // The write case needs a /dev/full that can be written to and is left out where there is
        // none.
        if (c.step == Step::Write && ::access("/dev/full", W_OK) != 0) continue;
        fs::remove_all(Out());
        RefusingDestination destination(c.step, c.error);
        const ConverterOptions o = Options();
        const RunSummary s = Run(o, destination);
        EXPECT_EQ(s.converted, 1u);
        EXPECT_EQ(s.failed, kFiles - 1);
        EXPECT_EQ(s.stop, c.stop);
        EXPECT_EQ(Tree(Out()).size(), 1u) << "no partial or temporary file";
        size_t notTaken = 0;
        for (const auto& [source, outcome] : reporter->outcomes) {
            if (!outcome.notTaken) continue;
            ++notTaken;
            EXPECT_EQ(outcome.kind, FileOutcome::Kind::Failed);
            EXPECT_EQ(outcome.detail, c.reason);
        }
        EXPECT_EQ(reporter->lastDone, kFiles);
        if (c.stop == RunStop::None) {
            EXPECT_TRUE(reporter->stops.empty());
            EXPECT_EQ(notTaken, 0u);
            // With no stop, each of the 10 files got as far as asking for a temporary file.
            EXPECT_EQ(destination.creates, static_cast<int>(kFiles));
            continue;
        }
        // Two workers can meet the same error at nearly the same time, yet the stop is reported
        // once.
        ASSERT_EQ(reporter->stops.size(), 1u);
        EXPECT_EQ(reporter->stops[0].stop, c.stop);
        EXPECT_EQ(reporter->stops[0].error, SystemErrorText(c.error));
        EXPECT_EQ(reporter->stops[0].notTaken, notTaken);
        // Only the files in hand when the destination refused were tried after it.
        EXPECT_GE(notTaken, kFiles - 1 - static_cast<size_t>(o.jobs));
        // With 10 files and 2 jobs at least 10 - 1 - 2 = 7 files are not taken, so at most 3
        // temporary files are asked for: the one that worked and the two in hand. A file not taken
        // must not touch the destination at all.
        EXPECT_EQ(destination.creates, static_cast<int>(kFiles - notTaken));
    }
}

// Describes one output of a run. An empty folder stands for the destination itself, and the
// default pattern keeps the name of the source.
OutputSpec Output(OutputFormat format, std::string folder, std::string pattern = "{name}") {
    OutputSpec o;
    o.format = format;
    o.folder = std::move(folder);
    o.namePattern = std::move(pattern);
    return o;
}

TEST_F(ConversionRunTest, ReadsEachFileOnceForEveryOutputEachFilteredAndNamedOnItsOwn) {
    WriteText(In() / "a.png", "FAKE 4 2 10 20 30");
    WriteText(In() / "sub/b.png", "FAKEA 6 1 1 2 3");
    WriteText(In() / "notes.txt", "no image");
    ConverterOptions o = Options();
    o.outputs = {Output(OutputFormat::Png, "full"), Output(OutputFormat::Bmp, "thumbs", "{name}-{w}")};
    FakeSteps steps;
    // The numbers are positions in the list of outputs, so only the thumbs are halved, and in
    // width only. {w} is the width after the filter: a goes from 4 to 2 and b from 6 to 3, which
    // gives a-2 and b-3.
    steps.halving = {1};
    const RunSummary s = Run(o, steps);
    // Three files and two outputs, but two decodes: each image is read once for both outputs, and
    // notes.txt is never decoded.
    EXPECT_EQ(steps.decodes, 2);
    EXPECT_EQ(s.converted, 2u);
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(Tree(Out()), (std::vector<std::string>{"full/a.png", "full/sub/b.png", "thumbs/a-2.bmp",
                                                     "thumbs/sub/b-3.bmp"}));
    EXPECT_EQ(ReadPngReference((Out() / "full/a.png").string()).width, 4);
    EXPECT_EQ(ReadPngReference((Out() / "full/sub/b.png").string()).channels, 4);
    EXPECT_EQ(ReadAll(Out() / "thumbs/a-2.bmp").size(), 54u + 2 * 8);  // 2 x 2, rows of 8 bytes
    const FileOutcome& a = reporter->outcomes[(In() / "a.png").string()];
    // The first output is reported in detail, the further ones in moreOutputs.
    EXPECT_EQ(a.detail, (Out() / "full/a.png").string());
    ASSERT_EQ(a.moreOutputs.size(), 1u);
    EXPECT_EQ(a.moreOutputs[0].first, (Out() / "thumbs/a-2.bmp").string());
}

TEST_F(ConversionRunTest, AFailingOutputLeavesTheOthersWrittenAndIsNamedInTheReason) {
    WriteText(In() / "a.png", "FAKE 2 2 1 2 3");
    WriteText(In() / "b.png", "FAKE 2 2 1 2 3");
    WriteText(Out() / "blocked", "a file where an output folder would go");
    for (const bool waitForImage : {false, true}) {
        SCOPED_TRACE(waitForImage);
        // {h} is known only after the image has been read, so the second pass takes the way on
        // which names are chosen late. Both ways must treat a failing output alike.
        const std::string pattern = waitForImage ? "{name}-{h}" : "{name}";
        ConverterOptions o = Options();
        o.outputs = {Output(OutputFormat::Png, "ok", pattern), Output(OutputFormat::Bmp, "", pattern),
                     Output(OutputFormat::Png, "blocked", pattern)};
        o.outputs[1].label = "thumbs";
        FakeSteps steps;
        steps.failing = {1};
        const RunSummary s = Run(o, steps);
        // One failed output makes the whole file count as failed, although its first output is
        // written and kept.
        EXPECT_EQ(s.failed, 2u);
        EXPECT_EQ(s.converted, 0u);
        EXPECT_EQ(steps.decodes, 2);
        const std::string reason = reporter->outcomes[(In() / "a.png").string()].detail;
        // Position 0 means that the reason begins with this text; what follows it is left open. An
        // output with a label is named by it, one without by its place, counted from 1, and its
        // format.
        EXPECT_EQ(reason.find("thumbs: Error during filtering!; output 3 (png): cannot create folder"),
                  0u)
            << reason;
        // The destination is not cleared between the passes, so the second one still finds
        // ok/a.png and ok/b.png next to its own files, which end in -2 for the height.
        EXPECT_EQ(Tree(Out()), waitForImage ? (std::vector<std::string>{"blocked", "ok/a-2.png",
                                                                         "ok/a.png", "ok/b-2.png",
                                                                         "ok/b.png"})
                                            : (std::vector<std::string>{"blocked", "ok/a.png", "ok/b.png"}));
    }
}

TEST_F(ConversionRunTest, OutputsSharingAFolderNeverTakeEachOthersNames) {
    WriteText(In() / "a.png", "FAKE 3 1 0 0 0");
    WriteText(In() / "a.jpg", "FAKE 4 1 0 0 0");
    WriteText(In() / "a-2.gif", "FAKE 5 1 0 0 0");
    for (const char* pattern : {"{name}", "a"}) {
        SCOPED_TRACE(pattern);
        fs::remove_all(Out());
        ConverterOptions o = Options();
        o.outputs = {Output(OutputFormat::Bmp, "", pattern), Output(OutputFormat::Bmp, "", pattern)};
        const RunSummary s = Run(o);
        EXPECT_EQ(s.converted, 3u);
        EXPECT_EQ(Tree(Out()).size(), 6u);
        // Conversion order: a-2.gif, a.jpg, a.png; each file's outputs in their order.
        const std::vector<std::string> firsts =
            std::string(pattern) == "a" ? std::vector<std::string>{"a", "a-3", "a-5"}
                                        : std::vector<std::string>{"a-2", "a", "a-4"};
        // With {name}, a-2.gif takes a-2 and a-2-2, a.jpg takes a and then a-3, as a-2 is gone,
        // and a.png is left with a-4 and a-5. With the fixed name the six outputs are simply a and
        // a-2 to a-6, two for each file.
        const char* inputs[] = {"a-2.gif", "a.jpg", "a.png"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reporter->outcomes[(In() / inputs[i]).string()].detail,
                      (Out() / (firsts[i] + ".bmp")).string());
        }
    }
}

TEST_F(ConversionRunTest, NamesFromTheImageComeInConversionOrderWhateverTheWorkers) {
    // Every file reaches the same name; the first is slow, so later ones finish before it.
    for (int i = 0; i < 12; ++i) {
        WriteText(In() / ("f" + std::to_string(10 + i) + ".png"),
                  "FAKE " + std::to_string(1 + i % 3) + " 2 " + std::to_string(i) + " 0 0");
    }
    // Sorts before f10.png and so comes first, but a file that cannot be decoded must not use up
    // names: f10 still gets the plain x.
    WriteText(In() / "broken.png", "FAKE-BROKEN");
    std::map<std::string, std::string> first;
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(Out());
        ConverterOptions o = Options();
        o.jobs = jobs;
        // All images are 2 high, so the 12 files with two outputs each ask for 2/x 24 times.
        o.outputs = {Output(OutputFormat::Bmp, "", "{h}/x"), Output(OutputFormat::Bmp, "", "{h}/x")};
        FakeSteps steps;
        steps.slowName = "f10.png";
        const RunSummary s = Run(o, steps);
        EXPECT_EQ(s.converted, 12u);
        EXPECT_EQ(s.failed, 1u);
        std::map<std::string, std::string> files;
        for (const auto& name : Tree(Out())) files[name] = ReadAll(Out() / name);
        EXPECT_EQ(files.size(), 24u);
        if (first.empty()) first = files;
        EXPECT_EQ(files, first);
    }
    EXPECT_EQ(static_cast<uint8_t>(first["2/x.bmp"][56]), 0);  // red of f10, the first file
    // The twelfth file, with red 11, holds the last two names, x-23 and x-24. Byte 56 is the red
    // of the first pixel, after blue and green.
    EXPECT_EQ(static_cast<uint8_t>(first["2/x-24.bmp"][56]), 11);
}

TEST_F(ConversionRunTest, SkipsExistingOutputsOneByOne) {
    WriteText(In() / "a.png", "FAKE 1 1 0 0 0");
    WriteText(In() / "b.png", "FAKE 1 1 0 0 0");
    // Names planned before reading, and names that wait for the image.
    for (const std::string suffix : {"", "1"}) {
        SCOPED_TRACE(suffix);
        for (const char* name : {"a.bmp", "a.png", "b.png"}) {
            const fs::path path(name);
            // Puts the suffix before the extension: a.bmp in the first pass, a1.bmp in the second,
            // where {w} is 1 for these images. The names of the two passes therefore never meet.
            WriteText(Out() / (path.stem().string() + suffix + path.extension().string()), "earlier");
        }
        const std::string pattern = suffix.empty() ? "{name}" : "{name}{w}";
        ConverterOptions o = Options();
        o.skipExisting = true;
        o.outputs = {Output(OutputFormat::Bmp, "", pattern), Output(OutputFormat::Png, "", pattern)};
        const RunSummary s = Run(o);
        // Both outputs of a exist, so that file is skipped. Only the png of b exists, so b still
        // counts as converted, with its bmp written and the png left alone.
        EXPECT_EQ(s.skipped, 1u);
        EXPECT_EQ(s.converted, 1u);
        EXPECT_EQ(reporter->outcomes[(In() / "a.png").string()].detail,
                  "output exists: " + (Out() / ("a" + suffix + ".bmp")).string() + ", " +
                      (Out() / ("a" + suffix + ".png")).string());
        EXPECT_EQ(reporter->outcomes[(In() / "b.png").string()].detail,
                  (Out() / ("b" + suffix + ".bmp")).string());
        EXPECT_EQ(ReadAll(Out() / ("b" + suffix + ".png")), "earlier");
    }
}

TEST_F(ConversionRunTest, ADryRunReadsOnlyWhenANameNeedsTheImage) {
    WriteText(In() / "a.png", "FAKE 4 3 0 0 0");
    for (const char* pattern : {"{name}", "{name}-{w}x{h}"}) {
        SCOPED_TRACE(pattern);
        ConverterOptions o = Options();
        o.dryRun = true;
        o.namePattern = pattern;
        FakeSteps steps;
        steps.halving = {0};
        const RunSummary s = Run(o, steps);
        EXPECT_EQ(s.converted, 1u);
        // Not even the destination folder may be made, also when the image had to be read.
        EXPECT_FALSE(fs::exists(Out()));
        const bool reads = std::string(pattern) != "{name}";
        EXPECT_EQ(steps.decodes, reads ? 1 : 0);
        // The name shows the size after the filter, so a dry run has to filter as well: 4 x 3
        // becomes 2 x 3.
        EXPECT_EQ(reporter->outcomes[(In() / "a.png").string()].detail,
                  (Out() / (reads ? "a-2x3.bmp" : "a.bmp")).string());
    }
}

TEST_F(ConversionRunTest, SharesNumberAndNameTheirFilesAsOneRun) {
    for (int i = 0; i < 20; ++i) {
        // i and i + 15 give the same path, so the 20 rounds reach 15 paths. Some of them hold no
        // image, which tests that the shares agree on numbers and names around files that give no
        // output.
        WriteText(In() / ("d" + std::to_string(i % 3)) / ("p" + std::to_string(i % 5) + ".png"),
                  i % 7 == 3 ? "not an image" : "FAKE 1 1 " + std::to_string(i) + " 0 0");
    }
    // The patterns cover a running number, the source folder, a name that waits for the image and
    // one name for all files.
    for (const char* pattern : {"{n:3}-{name}", "{folder}/{name}", "{name}-{w}", "x"}) {
        SCOPED_TRACE(pattern);
        std::map<std::string, std::string> whole;
        ConverterOptions o = Options();
        o.preserveStructure = false;
        o.outputs = {Output(OutputFormat::Bmp, "", pattern), Output(OutputFormat::Bmp, "b", "{name}")};
        fs::remove_all(Out());
        Run(o);
        for (const auto& name : Tree(Out())) whole[name] = ReadAll(Out() / name);
        fs::remove_all(Out());
        o.shardCount = 3;
        // The shares run one after the other into the same folder. One that looked only at its own
        // files would start again at the plain name and replace the output of another share, and
        // the trees would differ.
        for (o.shardIndex = 1; o.shardIndex <= 3; ++o.shardIndex) Run(o);
        std::map<std::string, std::string> shared;
        for (const auto& name : Tree(Out())) shared[name] = ReadAll(Out() / name);
        EXPECT_EQ(shared, whole);
    }
}

TEST(TemporaryFiles, StopRemovesUnpublishedFilesAndRefusesMore) {
    TempFolder dir;
    TemporaryFiles temporaries;
    std::string first, second;
    const int fd1 = temporaries.Create(dir.Path().string(), first);
    const int fd2 = temporaries.Create(dir.Path().string(), second);
    ASSERT_GE(fd1, 0);
    ASSERT_GE(fd2, 0);
    EXPECT_TRUE(IsTemporaryFileName(NameOf(first)));
    // Publishing moves the file to its final name, and from then on it is no longer among those to
    // remove. Its descriptor stays open until the end of the test.
    EXPECT_EQ(temporaries.Publish(first, dir.File("done.png"), true), 0);
    // The second file is deleted while its descriptor is still open, which POSIX allows.
    temporaries.RemoveAllAndStop();
    ::close(fd1);
    ::close(fd2);
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"done.png"}));
    std::string third;
    // After the stop a late worker cannot leave a new file behind: Create fails, and errno tells
    // this case from a real disk error.
    EXPECT_LT(temporaries.Create(dir.Path().string(), third), 0);
    EXPECT_EQ(errno, ECANCELED);
}

}  // namespace
