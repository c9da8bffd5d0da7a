#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "ConverterOptions.h"
#include "RunReport.h"

// Tells the user (standard error) and, with --progress=lines, a program (standard output) what
// a run does. Failures, problems and a stop are always printed; the progress line and the
// summary only without --quiet; converted files, skipped non-images and the files a stop left
// untaken only with --verbose. A dry run prints its plan on standard output instead, one
// "SOURCE<TAB>OUTPUT" line per file in conversion order, fields escaped as in the records, and
// shows no progress.
class ConsoleReporter : public RunReporter {
public:
    ConsoleReporter(const ConverterOptions& options, FILE* out, FILE* err, bool errIsTerminal);

    void Started(size_t total) override;
    void FileDone(const FileOutcome& outcome, size_t done, size_t total) override;
    void Problem(const std::string& text) override;
    void Stopped(RunStop stop, const std::string& error, size_t notTaken) override;
    void Finished(const RunSummary& summary) override;

    // Clears the progress line, for a message written by someone else (a signal's note).
    void ClearProgressLine();

    // A field of a progress record: tab, line feed and backslash escaped.
    static std::string EscapeField(const std::string& text);

private:
    void PrintError(const std::string& line);  // with the lock held
    void ClearLine();                          // with the lock held
    void DrawProgress(size_t done, size_t total, bool force);

    FILE* m_Out;
    FILE* m_Err;
    bool m_Lines;
    bool m_ProgressLine;
    bool m_Verbose;
    bool m_Quiet;
    bool m_DryRun;
    std::mutex m_Mutex;
    bool m_LineShown = false;
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_LastDraw{};
};

// "1:05" for 65 seconds, "1:02:03" past an hour.
std::string FormatDuration(double seconds);
