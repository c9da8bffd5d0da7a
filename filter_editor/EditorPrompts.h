#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Everything the editor asks of the user in a window of its own: message boxes and the file
// choosers. The editor holds one of these; tests put in their own to answer without a hang.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;

    // A modal box owned by owner with an OK button.
    virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text,
                             QMessageBox::Icon icon);
    // The filter file to open (an existing one) or to save to; empty when cancelled.
    virtual QString ChooseFileToOpen(QWidget* owner);
    virtual QString ChooseFileToSave(QWidget* owner);
};
