#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The records the converter writes with --progress=lines, one per line, fields separated by a
// tab, a tab, line feed or backslash inside a field escaped as \t, \n, \\:
//   count N
//   file DONE OUTCOME SOURCE DETAIL      OUTCOME: converted, skipped or failed
//   stopped REASON ERROR                 REASON: full or read-only (the destination's);
//                                        ERROR: the system's text
//   summary CONVERTED SKIPPED FAILED RENAMED SECONDS

struct CountRecord {
    size_t total = 0;
    bool operator==(const CountRecord&) const = default;
};

struct FileRecord {
    enum class Outcome { Converted, Skipped, Failed };
    size_t done = 0;
    Outcome outcome = Outcome::Failed;
    std::string source;
    std::string detail;  // converted: the output; otherwise the reason
    bool operator==(const FileRecord&) const = default;
};

struct SummaryRecord {
    size_t converted = 0;
    size_t skipped = 0;
    size_t failed = 0;
    size_t renamed = 0;
    double seconds = 0;
    bool operator==(const SummaryRecord&) const = default;
};

// The destination took no more outputs, so the run took no more files.
struct StoppedRecord {
    enum class Reason { DestinationFull, DestinationReadOnly };
    Reason reason = Reason::DestinationFull;
    std::string error;
    bool operator==(const StoppedRecord&) const = default;
};

using ProgressRecord = std::variant<CountRecord, FileRecord, SummaryRecord, StoppedRecord>;

// One line without its line feed. std::nullopt for anything that is not a well-formed record:
// an unknown kind or outcome, a missing field, a number that is not plain decimal digits, an
// escape other than the three above. Fields past the known ones are ignored, so that a later
// converter may add some.
std::optional<ProgressRecord> ParseProgressRecord(std::string_view line);

// Cuts a byte stream that arrives in pieces of any size into lines and parses them. A line may
// span any number of pieces; lines that are no record are dropped, as is a line longer than
// kMaxLineBytes (which no converter writes), so a stream of garbage costs bounded memory.
class ProgressLineReader {
public:
    static constexpr size_t kMaxLineBytes = 256 * 1024;

    // The records of the lines that bytes completes, in order.
    std::vector<ProgressRecord> Feed(std::string_view bytes);

    // Bytes of an unfinished line held back (a line cut off by the end of the stream is no
    // record: the converter writes whole lines).
    size_t PendingBytes() const { return m_Line.size(); }

private:
    std::string m_Line;
    bool m_Overlong = false;  // dropping the rest of a line that grew too long
};

// What the records of one run tell so far.
class ConversionProgress {
public:
    struct Failure {
        std::string source;
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    void Apply(const ProgressRecord& record);

    // The number of files taken in hand, once the converter has said it.
    std::optional<size_t> Total() const { return m_Total; }
    // Files finished: the highest count a file record gave.
    size_t Done() const { return m_Done; }
    // The source of the file finished last; empty before the first.
    const std::string& LastFile() const { return m_LastFile; }
    size_t Converted() const { return m_Converted; }
    size_t Skipped() const { return m_Skipped; }
    size_t Failed() const { return m_Failures.size(); }
    const std::vector<Failure>& Failures() const { return m_Failures; }
    // The converter's own summary, which arrives only when a run ends normally.
    const std::optional<SummaryRecord>& Summary() const { return m_Summary; }
    // Why the converter stopped taking files, when it did.
    const std::optional<StoppedRecord>& Stopped() const { return m_Stopped; }

private:
    std::optional<size_t> m_Total;
    size_t m_Done = 0;
    std::string m_LastFile;
    size_t m_Converted = 0;
    size_t m_Skipped = 0;
    std::vector<Failure> m_Failures;
    std::optional<SummaryRecord> m_Summary;
    std::optional<StoppedRecord> m_Stopped;
};
