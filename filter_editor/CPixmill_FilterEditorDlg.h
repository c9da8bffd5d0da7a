#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "EditorPrompts.h"
#include "FilterChain.h"

namespace Ui {
class CPixmill_FilterEditorDlg;
}
class CDIBStatic;
class FolderTreeWidget;
class QComboBox;
class ScriptEdit;

// The filter editor window (dialog template 102): a folder tree to pick a sample image, the
// image and its preview after the script, the script box with its file and template commands.
class CPixmill_FilterEditorDlg : public QDialog {
    Q_OBJECT

public:
    // The caption of the parser's and the preview's messages: the program's file name.
    static constexpr const char* kApplicationTitle = "Pixmill_FilterEditor";

    explicit CPixmill_FilterEditorDlg(std::unique_ptr<EditorPrompts> prompts = nullptr,
                                      QWidget* parent = nullptr);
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

    std::unique_ptr<Ui::CPixmill_FilterEditorDlg> m_Ui;
    std::unique_ptr<EditorPrompts> m_Prompts;
    FilterChain m_Chain;  // empty between two previews
    QString m_ScriptText;
};
