#pragma once

#include <QString>
#include <optional>
#include <string>

class ConversionProgress;

// What the launcher tells the user when the converter has ended.
struct ConversionReport {
    bool problems = false;  // a file failed, or the run did not finish: shown as a warning
    QString caption;
    QString text;
    QString details;  // the failed files with their reasons, the converter's messages
};

// The report on a run: the converter's own summary when it finished, or what its records told
// before it stopped (stopRequested: the user asked it to; otherwise endStatus, as waitpid gave
// it, says how it ended, and the converter's last messages, which tell why, go in the details).
ConversionReport MakeConversionReport(const ConversionProgress& progress, bool stopRequested,
                                      std::optional<int> endStatus,
                                      const std::string& messages = {});
