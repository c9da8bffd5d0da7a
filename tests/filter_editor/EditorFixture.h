#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CDIBStatic.h"
#include "CPixmill_FilterEditorDlg.h"
#include "EditorPrompts.h"
#include "FolderTreeWidget.h"
#include "ScratchFolder.h"
#include "ScriptEdit.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// One message box as the editor asked for it, with what the boxes showed at that moment.
struct ShownMessage {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    bool previewHadImage;
};

// Answers the editor's questions from the test and records its messages.
class FakePrompts : public EditorPrompts {
public:
    std::vector<ShownMessage> messages;
    QString openAnswer;
    QString saveAnswer;
    const CDIBStatic* previewBox = nullptr;

    void ShowMessage(QWidget*, const QString& caption, const QString& text,
                     QMessageBox::Icon icon) override {
        messages.push_back({caption, text, icon, previewBox && previewBox->hasImage()});
    }
    QString ChooseFileToOpen(QWidget*) override { return openAnswer; }
    QString ChooseFileToSave(QWidget*) override { return saveAnswer; }
};

// A shown editor whose tree holds one scratch folder as its only root:
//   images/rgb24.bmp (13 x 7, 24 bits), images/notes.txt, images/sub/
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        disk.MakeFolder("images/sub");
        std::filesystem::copy_file(std::string(PIXMILL_IMAGE_IO_DATA) + "/rgb24.bmp",
                                   disk.Path("images/rgb24.bmp"));
        std::filesystem::copy_file(std::string(PIXMILL_IMAGE_IO_DATA) + "/text.txt",
                                   disk.Path("images/notes.txt"));
        auto owned = std::make_unique<FakePrompts>();
        prompts = owned.get();
        dialog = std::make_unique<CPixmill_FilterEditorDlg>(std::move(owned));
        prompts->previewBox = &dialog->PreviewBox();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Puts the scratch folder in the tree in place of the machine's roots.
    QTreeWidgetItem* ScratchRoot() {
        FolderTreeWidget& tree = dialog->FolderTree();
        if (!m_ScratchRoot) {
            tree.clear();
            tree.InsertRootItems({disk.Path("images")});
            m_ScratchRoot = tree.topLevelItem(0);
            m_ScratchRoot->setExpanded(true);
        }
        return m_ScratchRoot;
    }

    // Selects an item of the scratch root by its text, as a click would.
    void Select(const QString& text) {
        QTreeWidgetItem* root = ScratchRoot();
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->text(0) == text) {
                dialog->FolderTree().setCurrentItem(root->child(i));
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    void SetScript(const QString& text) { dialog->ScriptBox().setPlainText(text); }

    void ClickPreview() {
        QTest::mouseClick(dialog->findChild<QPushButton*>("previewButton"), Qt::LeftButton);
    }

    static QImage Grab(CDIBStatic& box) {
        return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const ShownMessage& m : prompts->messages) texts << m.text;
        return texts;
    }

    ScratchFolder disk;
    FakePrompts* prompts = nullptr;
    std::unique_ptr<CPixmill_FilterEditorDlg> dialog;

private:
    QTreeWidgetItem* m_ScratchRoot = nullptr;
};
