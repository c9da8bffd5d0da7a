/*
 * Turns the converter's output bytes into records and sums them up. ProgressLineReader gathers
 * bytes until a line feed and hands the line to ParseProgressRecord, which splits it at tabs,
 * checks each field it uses and gives either a complete record or nothing. ConversionProgress
 * takes the records one at a time and keeps the running state. Bytes must be fed in stream order,
 * since an unfinished line waits in the reader for the next call.
 */
#include "ProgressRecords.h"

#include <charconv>
#include <cmath>

namespace {

// Keeps empty fields, so positions stay fixed: "a", tab, tab, "b" gives "a", "" and "b". An empty
// line gives one empty field, so the result always has a first element. The views point into the
// caller's line and are good only as long as it is.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash at the very end escapes nothing, so the field is malformed.
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case 't':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

std::optional<size_t> ParseCount(std::string_view field) {
    // from_chars would take a sign; a count is digits only.
    if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    size_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A number too large for size_t sets the error, so it is refused rather than wrapped or
    // clamped.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(std::string_view field) {
    // Letting only digits and dots through keeps out signs, exponents and the words "inf" and
    // "nan", which from_chars would accept.
    if (field.empty() || field.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Parsing must use up the whole field: "1.2.3" stops at the second dot and is refused.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<FileRecord::Outcome> ParseOutcome(std::string_view field) {
    if (field == "converted") return FileRecord::Outcome::Converted;
    if (field == "skipped") return FileRecord::Outcome::Skipped;
    if (field == "failed") return FileRecord::Outcome::Failed;
    return std::nullopt;
}

std::optional<StoppedRecord::Reason> ParseStopReason(std::string_view field) {
    if (field == "full") return StoppedRecord::Reason::DestinationFull;
    if (field == "read-only") return StoppedRecord::Reason::DestinationReadOnly;
    return std::nullopt;
}

}  // namespace

std::optional<ProgressRecord> ParseProgressRecord(std::string_view line) {
    const std::vector<std::string_view> f = SplitFields(line);
    // Fields are split before they are unescaped, so an escaped tab inside a name cannot shift the
    // fields after it. The size test comes before any access past f[0]; a known kind with too few
    // fields falls through to the nullopt at the end.
    if (f[0] == "count" && f.size() >= 2) {
        const std::optional<size_t> total = ParseCount(f[1]);
        if (!total) return std::nullopt;
        return CountRecord{*total};
    }
    if (f[0] == "file" && f.size() >= 5) {
        const std::optional<size_t> done = ParseCount(f[1]);
        const std::optional<FileRecord::Outcome> outcome = ParseOutcome(f[2]);
        std::optional<std::string> source = Unescape(f[3]);
        std::optional<std::string> detail = Unescape(f[4]);
        if (!done || !outcome || !source || !detail) return std::nullopt;
        return FileRecord{*done, *outcome, std::move(*source), std::move(*detail)};
    }
    if (f[0] == "summary" && f.size() >= 6) {
        std::optional<size_t> counts[4];
        for (size_t i = 0; i < 4; ++i) {
            // Field 0 is the kind, so the four counts are fields 1 to 4 and the seconds are field
            // 5.
            counts[i] = ParseCount(f[i + 1]);
            if (!counts[i]) return std::nullopt;
        }
        const std::optional<double> seconds = ParseSeconds(f[5]);
        if (!seconds) return std::nullopt;
        return SummaryRecord{*counts[0], *counts[1], *counts[2], *counts[3], *seconds};
    }
    if (f[0] == "stopped" && f.size() >= 3) {
        const std::optional<StoppedRecord::Reason> reason = ParseStopReason(f[1]);
        std::optional<std::string> error = Unescape(f[2]);
        if (!reason || !error) return std::nullopt;
        return StoppedRecord{*reason, std::move(*error)};
    }
    return std::nullopt;
}

std::vector<ProgressRecord> ProgressLineReader::Feed(std::string_view bytes) {
    std::vector<ProgressRecord> records;
    while (!bytes.empty()) {
        const size_t lineFeed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lineFeed);
        if (!m_Overlong) {
            // Tested before appending, so m_Line never holds more than the limit; a line of
            // exactly kMaxLineBytes still passes. The buffer is given up at once, and the flag
            // makes later pieces of the same line be skipped.
            if (m_Line.size() + piece.size() > kMaxLineBytes) {
                m_Overlong = true;
                m_Line.clear();
                m_Line.shrink_to_fit();
            } else {
                m_Line.append(piece);
            }
        }
        // Without a line feed the line is unfinished and stays in m_Line: "cou" in one call and
        // "nt", tab, "5", line feed in the next give one count of 5.
        if (lineFeed == std::string_view::npos) break;
        bytes.remove_prefix(lineFeed + 1);
        if (!m_Overlong) {
            if (std::optional<ProgressRecord> record = ParseProgressRecord(m_Line)) {
                records.push_back(std::move(*record));
            }
        }
        // The line feed ends an overlong line too, so the line after it is read normally.
        m_Line.clear();
        m_Overlong = false;
    }
    return records;
}

void ConversionProgress::Apply(const ProgressRecord& record) {
    if (const auto* count = std::get_if<CountRecord>(&record)) {
        m_Total = count->total;
    } else if (const auto* file = std::get_if<FileRecord>(&record)) {
        // Files finish in any order when several are converted at once, and each record
        // carries the count of files done so far.
        if (file->done > m_Done) m_Done = file->done;
        // Follows the order of arrival, not the count: after records with counts 2 and then 1,
        // m_Done stays 2 while this names the source of the second record.
        m_LastFile = file->source;
        switch (file->outcome) {
            case FileRecord::Outcome::Converted:
                ++m_Converted;
                break;
            case FileRecord::Outcome::Skipped:
                ++m_Skipped;
                break;
            case FileRecord::Outcome::Failed:
                m_Failures.push_back({file->source, file->detail});
                break;
        }
    } else if (const auto* summary = std::get_if<SummaryRecord>(&record)) {
        m_Summary = *summary;
    } else if (const auto* stopped = std::get_if<StoppedRecord>(&record)) {
        m_Stopped = *stopped;
    }
}
