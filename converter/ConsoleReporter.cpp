/*
 * Turns the events of a conversion run into text: records and the dry-run plan go to m_Out, while
 * messages, the progress line and the summary go to m_Err. A run calls Started first, then Problem
 * and FileDone, Stopped if a write error ended the taking of files, and Finished last. FileDone
 * arrives from several worker threads, so the public event methods take m_Mutex and the private
 * helpers rely on it being held. The progress line ends without a line feed; m_LineShown remembers
 * that it must be erased before other text goes to m_Err.
 */
#include "ConsoleReporter.h"

#include <cmath>

// Records and the progress line exclude each other, because they need different values of
// options.progress. A dry run turns both off.
ConsoleReporter::ConsoleReporter(const ConverterOptions& options, FILE* out, FILE* err,
                                 bool errIsTerminal)
    : m_Out(out), m_Err(err), m_Lines(options.progress == ProgressMode::Lines && !options.dryRun),
      m_ProgressLine(options.progress == ProgressMode::Auto && errIsTerminal && !options.quiet &&
                     !options.dryRun),
      m_Verbose(options.verbose), m_Quiet(options.quiet), m_DryRun(options.dryRun) {}

std::string ConsoleReporter::EscapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            // The backslash itself is doubled so that a reader can tell a real line feed in a name
            // from a backslash followed by the letter n.
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

std::string FormatDuration(double seconds) {
    // Rounding to whole seconds comes before the split, so 59.6 becomes 60 and prints "1:00",
    // never "0:60". Negative input counts as zero.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

void ConsoleReporter::Started(size_t total) {
    std::lock_guard lock(m_Mutex);
    // Restarting the clock here keeps the time spent scanning the source out of the rate and the
    // time left.
    m_Start = std::chrono::steady_clock::now();
    if (m_Lines) {
        std::fprintf(m_Out, "count\t%zu\n", total);
        std::fflush(m_Out);
    }
    DrawProgress(0, total, true);
}

void ConsoleReporter::ClearProgressLine() {
    // The lock is not recursive, so methods that already hold it must call ClearLine instead.
    std::lock_guard lock(m_Mutex);
    ClearLine();
}

void ConsoleReporter::ClearLine() {
    // Without a drawn line nothing is written, which keeps escape sequences out of an error stream
    // that is not a terminal.
    if (m_LineShown) {
        std::fputs("\r\x1b[K", m_Err);
        m_LineShown = false;
    }
}

void ConsoleReporter::PrintError(const std::string& line) {
    ClearLine();
    std::fprintf(m_Err, "pixmill: %s\n", line.c_str());
    std::fflush(m_Err);
}

// Needs the lock held, as it reads and changes m_LastDraw and m_LineShown.
void ConsoleReporter::DrawProgress(size_t done, size_t total, bool force) {
    if (!m_ProgressLine) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 100 ms, but the last file always gets through, so the line ends at the
    // full count.
    if (!force && now - m_LastDraw < std::chrono::milliseconds(100) && done < total) return;
    m_LastDraw = now;
    const double elapsed = std::chrono::duration<double>(now - m_Start).count();
    std::string line = "pixmill: " + std::to_string(done) + "/" + std::to_string(total);
    if (total > 0) line += " (" + std::to_string(done * 100 / total) + "%)";
    // Very early figures would be erratic, hence the wait. With 20 of 50 files done in 10 s, the
    // rate is 2.0 images/s and 10 / 20 * 30 gives "0:15 left".
    if (done > 0 && elapsed > 0.2) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "  %.1f images/s", done / elapsed);
        line += rate;
        if (done < total) line += "  " + FormatDuration(elapsed / done * (total - done)) + " left";
    }
    std::fprintf(m_Err, "\r\x1b[K%s", line.c_str());
    std::fflush(m_Err);
    m_LineShown = true;
}

void ConsoleReporter::FileDone(const FileOutcome& outcome, size_t done, size_t total) {
    std::lock_guard lock(m_Mutex);
    // A run of several outputs adds their further paths as fields after the first one, so
    // readers of the first fields read on unchanged.
    std::string more;
    for (const auto& [path, renamed] : outcome.moreOutputs) more += "\t" + EscapeField(path);
    // Only converted files belong to the plan; skipped and failed ones go on to the messages
    // below.
    if (m_DryRun && outcome.kind == FileOutcome::Kind::Converted) {
        std::fprintf(m_Out, "%s\t%s%s\n", EscapeField(outcome.source).c_str(),
                     EscapeField(outcome.detail).c_str(), more.c_str());
        return;
    }
    if (m_Lines) {
        // Indexed by the value of FileOutcome::Kind, so the names must stay in the order of its
        // enumerators.
        static const char* const kNames[] = {"converted", "skipped", "failed"};
        std::fprintf(m_Out, "file\t%zu\t%s\t%s\t%s%s\n", done,
                     kNames[static_cast<int>(outcome.kind)], EscapeField(outcome.source).c_str(),
                     EscapeField(outcome.detail).c_str(), more.c_str());
        std::fflush(m_Out);
    }
    // A warning is no failure: the file still counts as what its outcome says.
    if (!outcome.warning.empty() && !m_Quiet)
        PrintError(outcome.source + ": warning: " + outcome.warning);
    switch (outcome.kind) {
        case FileOutcome::Kind::Failed:
            // The files a stopped run did not take share the one message that said why.
            if (!outcome.notTaken || m_Verbose) PrintError(outcome.source + ": " + outcome.detail);
            break;
        case FileOutcome::Kind::Skipped:
            if (m_Verbose) PrintError(outcome.source + ": skipped, " + outcome.detail);
            break;
        case FileOutcome::Kind::Converted:
            if (m_Verbose) {
                std::string outputs = outcome.detail;
                for (const auto& [path, renamed] : outcome.moreOutputs) outputs += ", " + path;
                PrintError(outcome.source + " -> " + outputs);
            }
            break;
    }
    DrawProgress(done, total, false);
}

void ConsoleReporter::Problem(const std::string& text) {
    std::lock_guard lock(m_Mutex);
    PrintError(text);
}

void ConsoleReporter::Stopped(RunStop stop, const std::string& error, size_t notTaken) {
    std::lock_guard lock(m_Mutex);
    if (m_Lines) {
        // Every stop other than DestinationFull is recorded as "read-only"; a new RunStop value
        // needs its own word here.
        std::fprintf(m_Out, "stopped\t%s\t%s\n",
                     stop == RunStop::DestinationFull ? "full" : "read-only",
                     EscapeField(error).c_str());
        std::fflush(m_Out);
    }
    std::string text = "stopped: " + StopText(stop) + " (" + error + ")";
    if (notTaken > 0) {
        text += "; " + std::to_string(notTaken) + (notTaken == 1 ? " file" : " files") +
                " not converted";
    }
    PrintError(text);
}

void ConsoleReporter::Finished(const RunSummary& s) {
    std::lock_guard lock(m_Mutex);
    ClearLine();
    // Plan lines are not flushed one by one, so they are pushed out here, ahead of the summary on
    // the other stream.
    if (m_DryRun) std::fflush(m_Out);
    if (m_Lines) {
        std::fprintf(m_Out, "summary\t%zu\t%zu\t%zu\t%zu\t%.2f\n", s.converted, s.skipped, s.failed,
                     s.RenamedFiles(), s.seconds);
        std::fflush(m_Out);
    }
    // Quiet mode leaves only after the line is cleared and the summary record is written, so
    // programs reading the records still get their totals.
    if (m_Quiet) return;
    if (m_DryRun) {
        std::fprintf(m_Err,
                     "pixmill: dry run: %zu to convert, %zu skipped, %zu failed, %zu renamed\n",
                     s.converted, s.skipped, s.failed, s.RenamedFiles());
        std::fflush(m_Err);
        return;
    }
    for (const auto& [source, output] : s.renamed) {
        std::fprintf(m_Err, "pixmill: %s -> %s (renamed: the name was taken)\n", source.c_str(),
                     output.c_str());
    }
    std::fprintf(m_Err, "pixmill: %zu converted, %zu skipped, %zu failed, %zu renamed in %.1f s\n",
                 s.converted, s.skipped, s.failed, s.RenamedFiles(), s.seconds);
    std::fflush(m_Err);
}
