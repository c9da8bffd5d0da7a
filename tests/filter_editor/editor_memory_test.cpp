/*
 * Restarts the filter editor window over one memory file and drops files on it, checking what it
 * remembers and what it accepts. Open() replaces both the ProgramMemory and the window, so a test
 * passes state from one window to the next through memory.conf and the scratch folder. Tests act
 * through the folder tree, button clicks and DropOn, set the answers in FakePrompts before the
 * click that asks for them, and then read the boxes, the selection and the remembered paths.
 */
#include <fstream>

#include "DragAndDrop.h"
#include "EditorFixture.h"
#include "ProgramMemory.h"

namespace {

// Editor windows that share one memory file, over a scratch folder holding
//   images/rgb24.bmp (an image), images/notes.txt, images/sub/, warm.fil
class EditorMemoryTest : public ::testing::Test {
protected:
    EditorMemoryTest() {
        disk.MakeFolder("images/sub");
        std::filesystem::copy_file(std::string(PIXMILL_IMAGE_IO_DATA) + "/rgb24.bmp",
                                   disk.Path("images/rgb24.bmp"));
        std::filesystem::copy_file(std::string(PIXMILL_IMAGE_IO_DATA) + "/text.txt",
                                   disk.Path("images/notes.txt"));
        std::ofstream(disk.Path("warm.fil"), std::ios::binary) << "FILTER_FLIP();\r\n";
    }

    // A new window, as at the next start of the program.
    void Open() {
        // The old window goes first: it was given a raw pointer to the ProgramMemory that the next
        // line replaces.
        dialog.reset();
        // The new object is constructed while the previous one still exists, because the
        // assignment destroys the old one last.
        memory = std::make_unique<ProgramMemory>(QString::fromStdString(disk.Path("memory.conf")));
        auto owned = std::make_unique<FakePrompts>();
        // Taken before the move, which leaves owned empty. The window owns the prompts, so this
        // pointer holds until the next Open(), which also brings fresh answers and an empty
        // message list.
        prompts = owned.get();
        dialog = std::make_unique<CPixmill_FilterEditorDlg>(std::move(owned), memory.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    std::string Selected() {
        FolderTreeWidget& tree = dialog->FolderTree();
        return tree.currentItem() ? tree.ItemPath(tree.currentItem()) : std::string();
    }
    void Click(const char* button) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    }

    // Declared first and so destroyed last: on teardown the window goes before the memory it was
    // given, and both go before the folder.
    ScratchFolder disk;
    std::unique_ptr<ProgramMemory> memory;
    FakePrompts* prompts = nullptr;
    std::unique_ptr<CPixmill_FilterEditorDlg> dialog;
};

}  // namespace

TEST_F(EditorMemoryTest, OpensAtThePreviewedImageWithTheLastScript) {
    ASSERT_NO_FATAL_FAILURE(Open());
    dialog->FolderTree().SelectPath(disk.Path("images/rgb24.bmp"));
    ASSERT_TRUE(dialog->SourceBox().hasImage());
    Click("previewButton");
    prompts->openAnswer = QString::fromStdString(disk.Path("warm.fil"));
    Click("openButton");
    // Looked at but not previewed: not what is remembered.
    dialog->FolderTree().SelectPath(disk.Path("images/sub"));
    Click("quitButton");

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Selected(), disk.Path("images/rgb24.bmp"));
    EXPECT_TRUE(dialog->SourceBox().hasImage());
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_FLIP();\n");
    EXPECT_EQ(dialog->ScriptText(), "FILTER_FLIP();\n");
    EXPECT_TRUE(prompts->messages.empty());

    // Saving under another name makes that the script to reopen.
    prompts->saveAnswer = QString::fromStdString(disk.Path("copy.fil"));
    Click("saveAsButton");
    // Read from the live memory without a restart, so the path has to be recorded at the save
    // itself.
    EXPECT_EQ(memory->Path("scriptFile"), disk.Path("copy.fil"));
}

TEST_F(EditorMemoryTest, GoneImageLeavesItsFolderOpenAndGoneScriptAnEmptyBox) {
    ASSERT_NO_FATAL_FAILURE(Open());
    memory->SetPath("previewedImage", disk.Path("images/gone.png"));
    memory->SetPath("scriptFile", disk.Path("gone.fil"));
    // Has to come before Open(), which constructs the next ProgramMemory before it destroys this
    // one.
    memory->Sync();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Selected(), disk.Path("images"));
    EXPECT_TRUE(dialog->FolderTree().currentItem()->isExpanded());
    EXPECT_FALSE(dialog->SourceBox().hasImage());
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "");
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorMemoryTest, DroppedImageIsShownAndSelectedDroppedScriptIsOpened) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const DropResult image = DropOn(dialog->SourceBox(), {FileUrl(disk.Path("images/rgb24.bmp"))});
    EXPECT_TRUE(image.accepted);
    // A move would tell the drag source that it may delete its file.
    EXPECT_EQ(image.action, Qt::CopyAction);
    EXPECT_TRUE(dialog->SourceBox().hasImage());
    EXPECT_EQ(Selected(), disk.Path("images/rgb24.bmp"));

    // The same image again, already selected: shown anew.
    dialog->SourceBox().setHasImage(false);
    // The current tree item does not change here, so showing the image cannot depend on a change
    // of selection.
    EXPECT_TRUE(DropOn(dialog->SourceBox(), {FileUrl(disk.Path("images/rgb24.bmp"))}).accepted);
    EXPECT_TRUE(dialog->SourceBox().hasImage());

    EXPECT_TRUE(DropOn(dialog->ScriptBox(), {FileUrl(disk.Path("warm.fil"))}).accepted);
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_FLIP();\n");
    EXPECT_EQ(dialog->ScriptText(), "FILTER_FLIP();\n");
    EXPECT_EQ(memory->Path("scriptFile"), disk.Path("warm.fil"));
}

TEST_F(EditorMemoryTest, AnythingElseDroppedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::pair<QWidget*, std::string> cases[] = {
        {&dialog->SourceBox(), "images/notes.txt"},  {&dialog->SourceBox(), "images/sub"},
        {&dialog->ScriptBox(), "images/rgb24.bmp"},  {&dialog->FolderTree(), "images/rgb24.bmp"},
        {&dialog->PreviewBox(), "images/rgb24.bmp"},
    };
    // None of the five drops may leave a trace; the checks after the loop cover them together.
    for (const auto& [onto, file] : cases) {
        SCOPED_TRACE(onto->objectName().toStdString() + " " + file);
        EXPECT_FALSE(DropOn(*onto, {FileUrl(disk.Path(file))}).accepted);
    }
    EXPECT_FALSE(dialog->SourceBox().hasImage());
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "");
    EXPECT_TRUE(prompts->messages.empty());
}
