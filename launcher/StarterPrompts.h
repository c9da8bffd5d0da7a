#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "ConversionReport.h"

class QWidget;

// Everything the launcher window asks of the user in a window of its own: its warnings and the
// choice of a filter script file. The program shows real modal boxes; tests put in their own
// prompts to see what would have been shown, without a box that waits for a click.
class StarterPrompts {
public:
    virtual ~StarterPrompts() = default;

    // A modal message box owned by owner, with a warning icon and a single OK button.
    virtual void ShowWarning(QWidget& owner, const QString& caption, const QString& text) = 0;

    // A modal file-open dialog over owner for "Filter files (*.fil)" that accepts existing
    // files only. The chosen file's full path, or std::nullopt when the user cancels.
    virtual std::optional<QString> ChooseFilterFile(QWidget& owner) = 0;

    // A modal message box owned by owner with the report on a conversion: an information icon,
    // or a warning one when it had problems, its details (the failed files) behind a button
    // that shows them, and a single OK button.
    virtual void ShowConversionReport(QWidget& owner, const ConversionReport& report) = 0;
};

// The prompts of the real program: QMessageBox and QFileDialog.
std::unique_ptr<StarterPrompts> MakeModalStarterPrompts();
