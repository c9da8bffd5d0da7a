/*
 * Checks what the user is told about a conversion run and how the progress window brings a run to
 * its end. The report tests replay records into a ConversionProgress and hand it to
 * MakeConversionReport with a made-up wait status, so they need neither a process nor a window.
 * The window tests start a real shell script, move the child process into a ConversionProgressDlg
 * and call RunUntilEnded, which handles events until the script is gone. Only after that call are
 * the end status and the messages looked at.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>

#include "ConversionProgressDlg.h"
#include "ConversionReport.h"
#include "StarterTestHelpers.h"

namespace {

using Outcome = FileRecord::Outcome;

// Feeds the records in the order given, as the reader would hand them over during a run.
ConversionProgress Apply(const std::vector<ProgressRecord>& records) {
    ConversionProgress progress;
    for (const ProgressRecord& record : records) progress.Apply(record);
    return progress;
}

// Builds a wait status as waitpid delivers it for a normal exit, with the code in the second byte:
// Exited(2) is 512, from which WEXITSTATUS gets 2 back.
int Exited(int code) {
    return code << 8;
}
// For a death by signal the number sits in the low bits of the wait status, so the signal itself
// is already the status, without the core dump flag.
int Signalled(int signal) {
    return signal;
}

}  // namespace

TEST(MakeConversionReport, SaysHowTheRunEndedAndListsTheFailures) {
    const FileRecord converted{1, Outcome::Converted, "/in/a.png", "/out/a.bmp"};
    const FileRecord failed{2, Outcome::Failed, "/in/b.jpg", "truncated file"};
    struct Case {
        const char* name;
        std::vector<ProgressRecord> records;
        bool stopRequested;
        // Empty when it could not be learned how the converter ended.
        std::optional<int> status;
        ConversionReport expected;
        std::string messages = {};
    };
    // Each failure takes two lines, the path and then the reason indented by four spaces.
    const QString failedDetails = "Failed files:\n/in/b.jpg\n    truncated file\n";
    // The rows fix which fact wins. A stopped record names the destination as the cause, even if a
    // summary follows. Otherwise a summary means the run finished, even if the user had asked to
    // stop. Without a summary, a requested stop comes before the way the process died. "After 2 of
    // 9" uses the highest file number and not a tally: DiedOnItsOwn has one record, number 2, yet
    // counts 0 + 0 + 1. Messages appear only where the converter ended early on its own, closed by
    // exactly one line feed. Signal names come from strsignal because their wording depends on the
    // system.
    const Case cases[] = {
        {"AllWell",
         {CountRecord{2}, converted, FileRecord{2, Outcome::Converted, "/in/c.png", "/out/c.bmp"},
          SummaryRecord{2, 0, 0, 0, 0.5}},
         false,
         Exited(0),
         {false, "Conversion finished", "2 images converted, 0 skipped, 0 failed.", ""}},
        {"FailuresAndRenames",
         {CountRecord{2}, converted, failed, SummaryRecord{1, 0, 1, 1, 0.5}},
         false,
         Exited(1),
         {true, "Conversion finished",
          "1 image converted, 0 skipped, 1 failed. 1 renamed because the name was taken.",
          failedDetails}},
        {"StopCameTooLate",
         {CountRecord{1}, converted, SummaryRecord{1, 0, 0, 0, 0.5}},
         true,
         Exited(0),
         {false, "Conversion finished", "1 image converted, 0 skipped, 0 failed.", ""}},
        {"StoppedByTheUser",
         {CountRecord{9}, converted, failed},
         true,
         Signalled(SIGTERM),
         {true, "Conversion stopped",
          "Stopped after 2 of 9 images: 1 image converted, 0 skipped, 1 failed.", failedDetails}},
        {"DiedOnItsOwn",
         {CountRecord{9}, failed},
         false,
         Signalled(SIGSEGV),
         {true, "Conversion stopped",
          QString("The converter stopped before the end (ended by signal %1, %2), after 2 of 9 "
                  "images: 0 images converted, 0 skipped, 1 failed.")
              .arg(SIGSEGV)
              .arg(strsignal(SIGSEGV)),
          failedDetails}},
        {"NeverBeganAndSaysWhy",
         {},
         false,
         Exited(2),
         {true, "Conversion stopped",
          "The converter ended before it began to convert (exit status 2).",
          "Messages from the converter:\npixmill: unknown input format 'xyz'\n"},
         "pixmill: unknown input format 'xyz'"},
        {"DiedAfterAFailureWithLastWords",
         {CountRecord{3}, failed},
         false,
         Signalled(SIGABRT),
         {true, "Conversion stopped",
          QString("The converter stopped before the end (ended by signal %1, %2), after 2 of 3 "
                  "images: 0 images converted, 0 skipped, 1 failed.")
              .arg(SIGABRT)
              .arg(strsignal(SIGABRT)),
          failedDetails + "\nMessages from the converter:\nout of memory\n"},
         "out of memory\n"},
        // Messages that the user's own stop or a finished run explain are not repeated.
        {"StoppedWithAMessage",
         {CountRecord{9}},
         true,
         Signalled(SIGTERM),
         {true, "Conversion stopped",
          "Stopped after 0 of 9 images: 0 images converted, 0 skipped, 0 failed.", ""},
         "pixmill: interrupted\n"},
        {"FinishedWithMessages",
         {CountRecord{1}, failed, SummaryRecord{0, 0, 1, 0, 0.1}},
         false,
         Exited(1),
         {true, "Conversion finished", "0 images converted, 0 skipped, 1 failed.", failedDetails},
         "pixmill: /in/b.jpg: truncated file\n"},
        {"DestinationFull",
         {CountRecord{3}, converted, failed,
          StoppedRecord{StoppedRecord::Reason::DestinationFull, "No space left on device"},
          FileRecord{3, Outcome::Failed, "/in/c.png", "not converted"},
          SummaryRecord{1, 0, 2, 0, 0.5}},
         false,
         Exited(1),
         {true, "Conversion stopped",
          "Stopped because the destination is full (No space left on device). "
          "1 image converted, 0 skipped, 2 failed.",
          failedDetails + "/in/c.png\n    not converted\n"}},
        {"DestinationReadOnlyAndConverterDied",
         {CountRecord{3}, failed,
          StoppedRecord{StoppedRecord::Reason::DestinationReadOnly, "Read-only file system"}},
         false,
         Signalled(SIGKILL),
         {true, "Conversion stopped",
          QString("Stopped because the destination is read-only (Read-only file system). The "
                  "converter stopped before the end (ended by signal %1, %2), after 2 of 3 "
                  "images: 0 images converted, 0 skipped, 1 failed.")
              .arg(SIGKILL)
              .arg(strsignal(SIGKILL)),
          failedDetails}},
        {"EndUnknown",
         {},
         false,
         std::nullopt,
         {true, "Conversion stopped",
          "The converter ended before it began to convert (how is not known).", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionReport report =
            MakeConversionReport(Apply(c.records), c.stopRequested, c.status, c.messages);
        // Compared field by field, so a mismatch shows which part of the report is wrong.
        EXPECT_EQ(report.problems, c.expected.problems);
        EXPECT_EQ(report.caption, c.expected.caption);
        EXPECT_EQ(report.text, c.expected.text);
        EXPECT_EQ(report.details, c.expected.details);
    }
}

TEST(MakeConversionReport, ListsAThousandFailuresAndCountsTheRest) {
    ConversionProgress progress;
    // Counting from 1 makes the number in the path equal to the number of failures so far:
    // /in/1000 is the last one listed, /in/1001 the first left out, and 1003 - 1000 = 3 are only
    // counted.
    for (size_t i = 1; i <= 1003; ++i) {
        progress.Apply(FileRecord{i, Outcome::Failed, "/in/" + std::to_string(i), "bad"});
    }
    const ConversionReport report = MakeConversionReport(progress, true, Signalled(SIGTERM));
    // The pattern starts with the line feed that ends the path, so each listed failure matches
    // once.
    EXPECT_EQ(report.details.count("\n    bad\n"), 1000);
    EXPECT_TRUE(report.details.contains("/in/1000\n"));
    EXPECT_FALSE(report.details.contains("/in/1001\n"));
    EXPECT_TRUE(report.details.endsWith("... and 3 more\n"));
}

TEST(ConversionProgressDlg, KillsAConverterThatIgnoresStopAfterTheGracePeriod) {
    StandIns standIns;
    // The trap is set before the count is printed. Once the window knows the total, the script is
    // therefore sure to ignore SIGTERM, and a stop sent from then on can't end it early.
    standIns.Install("pixmill",
                     "trap '' TERM\nprintf 'count\\t4\\n'\n" + standIns.WaitForRelease());
    platform::StartOptions options;
    options.pipeStandardOutput = true;
    std::optional<platform::ChildProcess> child =
        platform::StartProcess(standIns.disk.Path("bin/pixmill"), {"pixmill"}, options);
    ASSERT_TRUE(child);

    // Declared before the progress window, so it is destroyed after it. The other way round, the
    // owner would delete a child that lives on the stack.
    QWidget owner;
    owner.show();
    // The window takes over the child process. The grace period is cut to 300 ms to keep the test
    // short.
    ConversionProgressDlg progress(std::move(*child), &owner, std::chrono::milliseconds(300));
    QTimer probe;
    probe.setInterval(20);
    // RunUntilEnded blocks, so the stop has to come from a timer that fires inside its event loop.
    // The timer keeps running and calls Stop again every 20 ms. Those repeated calls must not
    // start the grace period afresh, or the kill would be put off again and again.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (progress.Progress().Total()) progress.Stop();
    });
    probe.start();
    const auto started = std::chrono::steady_clock::now();
    progress.RunUntilEnded();

    // Ten seconds lie well above the grace period and well below the 20 s after which the script
    // gives up by itself, so a pass means that the script was ended from outside.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(progress.StopRequested());
    ASSERT_TRUE(progress.EndStatus());
    EXPECT_TRUE(WIFSIGNALED(*progress.EndStatus()));
    // SIGKILL and not SIGTERM: the polite signal was ignored and the second step was needed.
    EXPECT_EQ(WTERMSIG(*progress.EndStatus()), SIGKILL);
    EXPECT_FALSE(progress.isVisible());
    standIns.Release();
}

TEST(ConversionProgressDlg, KeepsOnlyTheEndOfAnEndlessMessageLine) {
    // One line far longer than what is kept, without a line feed anywhere.
    StandIns standIns;
    // Writes 300003 bytes to standard error, more than a pipe usually holds. If the window did not
    // keep reading, the script would block in its write and never reach exit 3.
    standIns.Install("pixmill", "head -c 300000 /dev/zero | tr '\\0' x >&2\nprintf 'END' >&2\nexit 3\n");
    platform::StartOptions options;
    options.pipeStandardOutput = true;
    options.pipeStandardError = true;
    std::optional<platform::ChildProcess> child =
        platform::StartProcess(standIns.disk.Path("bin/pixmill"), {"pixmill"}, options);
    ASSERT_TRUE(child);

    QWidget owner;
    owner.show();
    ConversionProgressDlg progress(std::move(*child), &owner);
    progress.RunUntilEnded();

    ASSERT_TRUE(progress.EndStatus());
    EXPECT_EQ(*progress.EndStatus(), Exited(3));
    // The oldest bytes are thrown away, even in the middle of a line, so the size stays bounded
    // while the final END survives.
    EXPECT_LE(progress.Messages().size(), ConversionProgressDlg::kMaxMessageBytes);
    EXPECT_TRUE(progress.Messages().ends_with("xxxEND")) << progress.Messages().substr(0, 40);
}
