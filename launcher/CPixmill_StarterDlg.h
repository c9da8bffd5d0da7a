#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConverterCommandLine.h"
#include "ProcessStart.h"
#include "StarterPrompts.h"

class FolderTreeWidget;
class ProgramMemory;
class QLineEdit;
namespace Ui {
class CPixmill_StarterDlg;
}

// The launcher window (dialog template 102): two folder trees for the source and the
// destination, the output format, the options, and "Start", which checks the choices and runs
// the converter. "Start" never closes the window; "Cancel" and Escape do. With a memory, the
// window opens with the choices of the last run, and keeps them when "Start" runs and when it
// closes. A folder dropped on a tree is selected there; a filter script dropped anywhere
// becomes the script, with "Use filters" ticked.
class CPixmill_StarterDlg : public QDialog {
    Q_OBJECT

public:
    // The window as the program shows it: modal message boxes and file dialog, programs looked
    // up beside the launcher's own executable, then on PATH.
    explicit CPixmill_StarterDlg(QWidget* parent = nullptr);
    // The same with other prompts and another program search, and what to remember the
    // choices in from one run to the next (none: every run starts afresh). memory must
    // outlive the window.
    CPixmill_StarterDlg(std::unique_ptr<StarterPrompts> prompts, platform::ProgramSearch search,
                        ProgramMemory* memory = nullptr, QWidget* parent = nullptr);
    ~CPixmill_StarterDlg() override;

    // The control with the given id, or nullptr.
    QWidget* Control(int id) const;

    void done(int result) override;

private:
    // A path picked in a tree: the text shown in its field and the exact file-system bytes,
    // which differ for a name that is not valid UTF-8.
    struct SelectedPath {
        QString shown;
        QByteArray native;
    };

    void OnInitDialog();
    void OnSpecifyInputFormat();
    void OnUseFilters();
    void OnBrowseFilterFile();
    void OnSelChanging(QLineEdit& field, SelectedPath& selected, const QString& path,
                       const QByteArray& nativePath);
    void OnRunFilterEditor();
    void OnStart();

    // Runs the three checks of "Start" and reads the dialog; std::nullopt after a message.
    std::optional<ConverterRequest> ReadConverterRequest();
    static std::string PathOf(const QLineEdit& field, const SelectedPath& selected);
    void ShowProcessError();

    void RestoreChoices();
    void RememberChoices();
    bool OnFileDrop(const std::string& path, QWidget* target, bool drop);
    FolderTreeWidget* TreeHolding(QWidget* target) const;

    std::unique_ptr<Ui::CPixmill_StarterDlg> m_Ui;
    std::unique_ptr<StarterPrompts> m_Prompts;
    platform::ProgramSearch m_ProgramSearch;
    ProgramMemory* m_Memory;
    SelectedPath m_Source;
    SelectedPath m_Destination;
};
