/*
 * Shows the launcher's questions and messages as modal Qt dialogs behind the StarterPrompts
 * interface. Each method builds its dialog on the stack with the owner as parent and returns only
 * after the user has closed it, so callers get the answer as a plain return value.
 */
#include "StarterPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class ModalStarterPrompts final : public StarterPrompts {
public:
    void ShowWarning(QWidget& owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, &owner);
        box.exec();
    }

    void ShowConversionReport(QWidget& owner, const ConversionReport& report) override {
        QMessageBox box(report.problems ? QMessageBox::Warning : QMessageBox::Information,
                        report.caption, report.text, QMessageBox::Ok, &owner);
        // By default a message box guesses whether its text is markup; plain text shows a name
        // containing tags exactly as written.
        box.setTextFormat(Qt::PlainText);
        if (!report.details.isEmpty()) box.setDetailedText(report.details);
        box.exec();
    }

    std::optional<QString> ChooseFilterFile(QWidget& owner) override {
        QFileDialog dialog(&owner, QFileDialog::tr("Open"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Filter files (*.fil)"));
        dialog.setDefaultSuffix(QStringLiteral("fil"));
        // Cancelling gives nullopt, which a caller can tell from a chosen path.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return files.front();
    }
};

}  // namespace

std::unique_ptr<StarterPrompts> MakeModalStarterPrompts() {
    return std::make_unique<ModalStarterPrompts>();
}
