#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct FileOutcome {
    enum class Kind { Converted, Skipped, Failed };
    Kind kind = Kind::Failed;
    std::string source;
    std::string detail;  // Converted: the output path; otherwise the reason
    bool renamed = false;
};

struct RunSummary {
    size_t converted = 0;
    size_t skipped = 0;
    size_t failed = 0;
    std::vector<std::pair<std::string, std::string>> renamed;  // source, output
    double seconds = 0;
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
    virtual void Finished(const RunSummary& summary) = 0;
};
