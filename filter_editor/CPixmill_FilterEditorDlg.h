#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "EditorPrompts.h"
#include "FilterChain.h"

namespace Ui {
class CPixmill_FilterEditorDlg;
}
class CDIBStatic;
class FolderTreeWidget;
class ProgramMemory;
class QComboBox;
class ScriptEdit;

// The filter editor window (dialog template 102): a folder tree to pick a sample image, the
// image and its preview after the script, the script box with its file and template commands.
// With a memory, the window opens in the folder of the image last previewed and with the script
// file last opened or saved. An image dropped on the sample picture box is shown and selected in
// the tree; a filter script dropped anywhere is opened as "Open" would.
class CPixmill_FilterEditorDlg : public QDialog {
    Q_OBJECT

public:
    // The caption of the parser's and the preview's messages: the program's file name.
    static constexpr const char* kApplicationTitle = "Pixmill_FilterEditor";

    // memory (none: nothing is remembered) must outlive the window.
    explicit CPixmill_FilterEditorDlg(std::unique_ptr<EditorPrompts> prompts = nullptr,
                                      ProgramMemory* memory = nullptr, QWidget* parent = nullptr);
    ~CPixmill_FilterEditorDlg() override;

    // The script box's text as the dialog last read it.
    const QString& ScriptText() const { return m_ScriptText; }

    CDIBStatic& SourceBox() const;
    CDIBStatic& PreviewBox() const;
    FolderTreeWidget& FolderTree() const;
    ScriptEdit& ScriptBox() const;
    QComboBox& InsertList() const;

public slots:
    void OnTreeSelChanged(const QString& path, const QByteArray& nativePath);
    void OnPreview();
    void OnOpen();
    void OnSaveAs();
    void OnInsert();

private:
    class Reporter;

    void OnInitDialog();
    void FillInsertList();
    // The two directions of the dialog's data exchange for the script text.
    void ReadScriptBox();
    void WriteScriptBox();
    // Reads the script file at path (file-system bytes) into the box; on failure the box is
    // left as it was and, when told to, the user is told.
    bool OpenScriptFile(const std::string& path, bool reportFailure);
    void RememberScriptFile(const std::string& path);
    void RestoreRemembered();
    bool OnFileDrop(const std::string& path, QWidget* target, bool drop);

    std::unique_ptr<Ui::CPixmill_FilterEditorDlg> m_Ui;
    std::unique_ptr<EditorPrompts> m_Prompts;
    FilterChain m_Chain;  // empty between two previews
    QString m_ScriptText;
    ProgramMemory* m_Memory;
    std::string m_ShownImage;  // the file the sample box shows, when it shows one
};
