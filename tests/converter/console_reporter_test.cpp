/*
 * Checks the exact text a ConsoleReporter prints, with temporary files in the place of standard
 * output and standard error. The reporter tests play the part of a run: they call Started, then
 * FileDone for the files, with Stopped or Finished where the case needs it, and afterwards read
 * both streams back. Tab-separated records or the dry-run plan are expected on the first stream,
 * messages for people on the second. No image is read or written, so the counts in each RunSummary
 * are set by hand.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ConsoleReporter.h"

namespace {

std::string Contents(FILE* f) {
    // The reporter wrote through this same stream, so its buffered text has to reach the file
    // first, and C asks for a flush or a repositioning between writing and reading.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    return text;
}

// Owns both streams and closes them at the end of the scope, which also deletes files made by
// tmpfile. The tests declare it before the reporter, so it is destroyed after it and the reporter
// never holds a closed stream.
struct Files {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ~Files() {
        std::fclose(out);
        std::fclose(err);
    }
};

TEST(ConsoleReporter, WritesEscapedRecordsForPrograms) {
    Files f;
    ConverterOptions o;
    o.progress = ProgressMode::Lines;
    ConsoleReporter reporter(o, f.out, f.err, false);
    reporter.Started(2);
    // The tab in the name would read as a field separator in a record, so it is expected there as
    // a backslash and a t. The next file does the same for a backslash, which doubles, and a line
    // break.
    reporter.FileDone({FileOutcome::Kind::Converted, "in/a\tb.png", "out/a\tb.jpg", false}, 1, 2);
    reporter.FileDone({FileOutcome::Kind::Failed, "in/back\\slash.png", "line\nbreak", false}, 2, 2);
    RunSummary s;
    s.converted = 1;
    s.failed = 1;
    s.seconds = 1.5;
    reporter.Finished(s);
    // Only the records are escaped; the messages below keep the raw backslash and line break. The
    // time also differs: 1.5 seconds is 1.50 in the record and 1.5 s in the message.
    EXPECT_EQ(Contents(f.out),
              "count\t2\n"
              "file\t1\tconverted\tin/a\\tb.png\tout/a\\tb.jpg\n"
              "file\t2\tfailed\tin/back\\\\slash.png\tline\\nbreak\n"
              "summary\t1\t0\t1\t0\t1.50\n");
    // Failures always reach the user; the summary too, without --quiet.
    EXPECT_EQ(Contents(f.err),
              "pixmill: in/back\\slash.png: line\nbreak\n"
              "pixmill: 1 converted, 0 skipped, 1 failed, 0 renamed in 1.5 s\n");
}

TEST(ConsoleReporter, ADryRunPrintsOnlyThePlanOnStandardOutput) {
    Files f;
    ConverterOptions o;
    o.dryRun = true;
    o.progress = ProgressMode::Lines;  // no records: the plan is the output
    ConsoleReporter reporter(o, f.out, f.err, true);
    reporter.Started(2);
    reporter.FileDone({FileOutcome::Kind::Skipped, "in/notes.txt", "not an image", false}, 1, 2);
    reporter.FileDone({FileOutcome::Kind::Converted, "in/a\tb.png", "out/a\tb-2.jpg", true}, 2, 2);
    RunSummary s;
    s.converted = 1;
    s.skipped = 1;
    s.renamed.emplace_back("in/a\tb.png", "out/a\tb-2.jpg");
    reporter.Finished(s);
    // The skipped file has no line here, because the plan lists only what would be converted,
    // escaped as in the records.
    EXPECT_EQ(Contents(f.out), "in/a\\tb.png\tout/a\\tb-2.jpg\n");
    EXPECT_EQ(Contents(f.err), "pixmill: dry run: 1 to convert, 1 skipped, 0 failed, 1 renamed\n");
}

TEST(ConsoleReporter, QuietKeepsOnlyFailuresAndVerboseListsEveryFile) {
    // Quiet and verbose are opposites in each pass, so comparing a search result with verbose
    // checks two things at once: the text must be there in the verbose pass and must be missing in
    // the quiet one.
    for (bool verbose : {false, true}) {
        Files f;
        ConverterOptions o;
        o.quiet = !verbose;
        o.verbose = verbose;
        ConsoleReporter reporter(o, f.out, f.err, true);
        reporter.Started(3);
        FileOutcome warned{FileOutcome::Kind::Converted, "a.png", "out/a.bmp", false};
        warned.warning = "odd Exif";
        reporter.FileDone(warned, 1, 3);
        reporter.FileDone({FileOutcome::Kind::Skipped, "notes.txt", "not an image", false}, 2, 3);
        reporter.FileDone({FileOutcome::Kind::Failed, "b.png", "bad", false}, 3, 3);
        RunSummary s;
        s.renamed.emplace_back("x.png", "out/x-2.bmp");
        reporter.Finished(s);
        const std::string err = Contents(f.err);
        EXPECT_EQ(Contents(f.out), "");
        // Not compared with verbose, since the failure has to appear in both passes.
        EXPECT_NE(err.find("pixmill: b.png: bad\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("a.png -> out/a.bmp") != std::string::npos, verbose) << err;
        // A warning is no error: --quiet drops it, and the file still counts as converted.
        EXPECT_EQ(err.find("pixmill: a.png: warning: odd Exif\n") != std::string::npos, verbose)
            << err;
        EXPECT_EQ(err.find("notes.txt: skipped, not an image") != std::string::npos, verbose) << err;
        EXPECT_EQ(err.find("x.png -> out/x-2.bmp (renamed") != std::string::npos, verbose) << err;
        // The progress line is drawn on a terminal only without --quiet.
        EXPECT_EQ(err.find("\r\x1b[K") != std::string::npos, verbose) << err;
    }
}

TEST(ConsoleReporter, SaysOnceWhyTheRunStoppedAndNotPerUntakenFile) {
    for (bool verbose : {false, true}) {
        Files f;
        ConverterOptions o;
        o.progress = ProgressMode::Lines;
        o.quiet = true;
        o.verbose = verbose;
        ConsoleReporter reporter(o, f.out, f.err, false);
        reporter.Started(3);
        reporter.FileDone(
            {FileOutcome::Kind::Failed, "a.png", "Writing failed: Read-only file system"}, 1, 3);
        // One of the 3 files was tried, so 2 are left; the message repeats this number.
        reporter.Stopped(RunStop::DestinationReadOnly, "Read-only file system", 2);
        for (size_t done : {2, 3}) {
            reporter.FileDone(
                {FileOutcome::Kind::Failed, std::to_string(done) + ".png",
                 "not converted: the destination is read-only (Read-only file system)", false,
                 true},
                done, 3);
        }
        const std::string out = Contents(f.out);
        // The search text runs from the stop record straight into the record of file 2, so it also
        // proves that the stop is written before the files it explains.
        EXPECT_NE(out.find("\nstopped\tread-only\tRead-only file "
                           "system\nfile\t2\tfailed\t2.png\tnot converted"),
                  std::string::npos)
            << out;
        const std::string err = Contents(f.err);
        EXPECT_NE(err.find("pixmill: a.png: Writing failed"), std::string::npos) << err;
        EXPECT_NE(
            err.find("pixmill: stopped: the destination is read-only (Read-only file system); "
                     "2 files not converted\n"),
            std::string::npos)
            << err;
        // Quiet stays set in both passes, so this also shows that verbose brings the lines per
        // file back in spite of it.
        EXPECT_EQ(err.find("3.png: not converted") != std::string::npos, verbose) << err;
    }
}

TEST(ConsoleReporter, FormatsDurations) {
    EXPECT_EQ(FormatDuration(0), "0:00");
    // Fractions are dropped: 65.4 is 1 minute and 5 seconds. Minutes get a leading zero only after
    // an hour, as in 3723 = 3600 + 2 * 60 + 3.
    EXPECT_EQ(FormatDuration(65.4), "1:05");
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
}

}  // namespace
