/*
 * Asks the user through modal Qt windows, a message box or a file chooser, and comes back only
 * once the window is closed. Both choosers share one helper and differ in the accept mode alone.
 */
#include "EditorPrompts.h"

#include <QFileDialog>

namespace {

const QString kFilterFiles = QStringLiteral("Filter files (*.fil)");

QString ChooseFile(QWidget* owner, QFileDialog::AcceptMode mode) {
    const bool opening = mode == QFileDialog::AcceptOpen;
    QFileDialog dialog(owner, opening ? QStringLiteral("Open") : QStringLiteral("Save As"),
                       QString(), kFilterFiles);
    dialog.setAcceptMode(mode);
    // Opening takes only an existing file; saving asks before it replaces one.
    dialog.setFileMode(opening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // When saving, a name typed without an extension gets this one: "blur" comes back as
    // "blur.fil".
    dialog.setDefaultSuffix(QStringLiteral("fil"));
    // Cancelling and accepting without a selection both give an empty string, which callers must
    // take as "no file".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

void EditorPrompts::ShowMessage(QWidget* owner, const QString& caption, const QString& text,
                                QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

QString EditorPrompts::ChooseFileToOpen(QWidget* owner) {
    return ChooseFile(owner, QFileDialog::AcceptOpen);
}

QString EditorPrompts::ChooseFileToSave(QWidget* owner) {
    return ChooseFile(owner, QFileDialog::AcceptSave);
}
