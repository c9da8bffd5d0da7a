/*
 * Turns the state gathered from a converter run into the caption, text and details shown to the
 * user. A summary record decides the main branch: with one, its totals are reported; without one,
 * the text is built from the running counts, the stop request and the wait status. A stop
 * sentence, where there is one, goes in front of either text. Failed files and the converter's
 * messages are then added to the details, independently of that wording.
 */
#include "ConversionReport.h"

#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "ProgressRecords.h"

namespace {

// More failures than this are counted rather than listed: the list is for reading.
constexpr size_t kMaxListedFailures = 1000;

// Free functions have no tr() of their own, so the context is named here; translations are looked
// up under exactly this string.
QString Tr(const char* text) {
    return QCoreApplication::translate("ConversionReport", text);
}

// Each arg() binds to its own literal before the two are joined, so both can start at %1. 1, 2, 0
// gives "1 image converted, 2 skipped, 0 failed"; the full stop is left to the caller.
QString Counts(size_t converted, size_t skipped, size_t failed) {
    return (converted == 1 ? Tr("1 image converted") : Tr("%1 images converted").arg(converted)) +
           Tr(", %1 skipped, %2 failed").arg(skipped).arg(failed);
}

// The status is only meaningful through the wait macros: the exit code may be read only after
// WIFEXITED, the signal number only after WIFSIGNALED.
QString HowItEnded(std::optional<int> status) {
    if (!status) return Tr("how is not known");
    if (WIFEXITED(*status)) return Tr("exit status %1").arg(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) {
        const int signal = WTERMSIG(*status);
        const char* name = strsignal(signal);
        return Tr("ended by signal %1, %2")
            .arg(signal)
            .arg(QString::fromLocal8Bit(name ? name : "?"));
    }
    return Tr("how is not known");
}

QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Why the converter stopped taking files, as a sentence; empty when it did not.
QString StopSentence(const ConversionProgress& progress) {
    const std::optional<StoppedRecord>& stopped = progress.Stopped();
    if (!stopped) return {};
    const QString error = QString::fromLocal8Bit(stopped->error.data(),
                                                 static_cast<qsizetype>(stopped->error.size()));
    switch (stopped->reason) {
        case StoppedRecord::Reason::DestinationFull:
            return Tr("Stopped because the destination is full (%1).").arg(error);
        case StoppedRecord::Reason::DestinationReadOnly:
            return Tr("Stopped because the destination is read-only (%1).").arg(error);
    }
    // Reached for a reason the switch does not list: the caption then reads as finished, though
    // problems is still set from Stopped().
    return {};
}

}  // namespace

ConversionReport MakeConversionReport(const ConversionProgress& progress, bool stopRequested,
                                      std::optional<int> endStatus, const std::string& messages) {
    ConversionReport report;
    if (const std::optional<SummaryRecord>& summary = progress.Summary()) {
        // The run got to its end, even if "Stop" came too late to matter.
        report.problems = summary->failed > 0 || progress.Stopped();
        const QString stop = StopSentence(progress);
        report.caption = stop.isEmpty() ? Tr("Conversion finished") : Tr("Conversion stopped");
        report.text = Counts(summary->converted, summary->skipped, summary->failed) + '.';
        if (!stop.isEmpty()) report.text = stop + ' ' + report.text;
        if (summary->renamed > 0) {
            report.text += ' ' + Tr("%1 renamed because the name was taken.").arg(summary->renamed);
        }
    } else {
        report.problems = true;
        report.caption = Tr("Conversion stopped");
        const QString done = progress.Total()
                                 ? Tr("%1 of %2 images").arg(progress.Done()).arg(*progress.Total())
                                 : Tr("%1 images").arg(progress.Done());
        const QString counts = Counts(progress.Converted(), progress.Skipped(), progress.Failed());
        if (!stopRequested && !progress.Total()) {
            report.text = Tr("The converter ended before it began to convert (%1).")
                              .arg(HowItEnded(endStatus));
        } else if (stopRequested) {
            // The two-argument arg() fills both places in one pass, so text inserted for %1 is not
            // searched for %2. Example: "Stopped after 3 of 10 images: 2 images converted, 1
            // skipped, 0 failed."
            report.text = Tr("Stopped after %1: %2.").arg(done, counts);
        } else {
            report.text = Tr("The converter stopped before the end (%1), after %2: %3.")
                              .arg(HowItEnded(endStatus), done, counts);
        }
        if (const QString stop = StopSentence(progress); !stop.isEmpty()) {
            report.text = stop + ' ' + report.text;
        }
    }

    const auto& failures = progress.Failures();
    if (!failures.empty()) {
        report.details = Tr("Failed files:") + '\n';
        // With 1200 failures, 1000 are listed and the line after them says "... and 200 more".
        const size_t listed = std::min(failures.size(), kMaxListedFailures);
        for (size_t i = 0; i < listed; ++i) {
            report.details += PathText(failures[i].source) + '\n' + QStringLiteral("    ") +
                              PathText(failures[i].reason) + '\n';
        }
        if (listed < failures.size()) {
            report.details += Tr("... and %1 more").arg(failures.size() - listed) + '\n';
        }
    }
    // Messages serve to explain an unexpected end, so they are left out after a summary or a
    // requested stop.
    if (!progress.Summary() && !stopRequested && !messages.empty()) {
        if (!report.details.isEmpty()) report.details += '\n';
        report.details +=
            Tr("Messages from the converter:") + '\n' +
            QString::fromLocal8Bit(messages.data(), static_cast<qsizetype>(messages.size()));
        if (!report.details.endsWith('\n')) report.details += '\n';
    }
    return report;
}
