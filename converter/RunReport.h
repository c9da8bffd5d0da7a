#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct FileOutcome {
    enum class Kind { Converted, Skipped, Failed };
    Kind kind = Kind::Failed;
    std::string source;
    std::string detail;  // Converted: the (first) output path; otherwise the reason
    bool renamed = false;   // detail's output got a "-2", "-3", ... suffix
    bool notTaken = false;  // Failed because the run stopped before taking the file
    std::string warning{};  // something wrong with the file that did not stop its conversion
    // Converted by a run of several outputs: the paths written after detail's, in the order of
    // the outputs, each with whether it was renamed.
    std::vector<std::pair<std::string, bool>> moreOutputs{};
};

// Why a run stopped taking files before the end: the destination cannot take more outputs,
// so every further file would only be read and encoded to fail the same way.
enum class RunStop { None, DestinationFull, DestinationReadOnly };

// The stop that a write failing with error calls for (ENOSPC and EDQUOT: full; EROFS).
RunStop StopForWriteError(int error);
// "the destination is full" or "... is read-only".
std::string StopText(RunStop stop);

struct RunSummary {
    size_t converted = 0;
    size_t skipped = 0;
    size_t failed = 0;
    std::vector<std::pair<std::string, std::string>> renamed;  // source, output
    double seconds = 0;
    RunStop stop = RunStop::None;
    std::string stopError;  // the system's text for the error that stopped the run

    // The inputs with a renamed output: counts are per input, however many outputs each has
    // (a file's renamed outputs follow one another in renamed).
    size_t RenamedFiles() const {
        size_t files = 0;
        for (size_t i = 0; i < renamed.size(); ++i) {
            if (i == 0 || renamed[i].first != renamed[i - 1].first) ++files;
        }
        return files;
    }
};

// Where a run tells what happens. Called from worker threads: implementations serialise.
class RunReporter {
public:
    virtual ~RunReporter() = default;
    // The number of files taken in hand; once, before any FileDone.
    virtual void Started(size_t total) = 0;
    virtual void FileDone(const FileOutcome& outcome, size_t done, size_t total) = 0;
    // A problem that concerns no single file (an unreadable folder, the script's messages).
    virtual void Problem(const std::string& text) = 0;
    // Once, when the destination stopped the run: after the files in hand have finished and
    // before the notTaken files, which are reported as failed.
    virtual void Stopped(RunStop stop, const std::string& error, size_t notTaken) = 0;
    virtual void Finished(const RunSummary& summary) = 0;
};
