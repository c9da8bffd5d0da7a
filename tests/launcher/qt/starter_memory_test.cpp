/*
 * Checks that the starter dialog saves its choices and restores them at the next opening, and how
 * it takes files and folders dropped on it. The fixture owns a scratch folder, the memory object
 * and the window; opening again destroys the old window and builds a new one, which stands for a
 * restart of the program. Tests make choices through the widgets or write the memory file
 * directly, reopen, and then read the widgets back. The window holds a plain pointer to the memory
 * object, so the memory must outlive it in every test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "DragAndDrop.h"
#include "FolderTreeWidget.h"
#include "ProgramMemory.h"
#include "Roots.h"
#include "StarterTestHelpers.h"
#include "TemporaryHome.h"

using namespace std::string_literals;

namespace {

// Launcher windows that share one memory file, over a scratch folder holding
//   photos/2024/, out/, warm.fil, notes.txt
class StarterMemoryTest : public ::testing::Test {
protected:
    StarterMemoryTest() {
        disk.MakeFolder("photos/2024");
        disk.MakeFolder("out");
        disk.MakeFile("warm.fil");
        disk.MakeFile("notes.txt");
    }

    // A new window, as at the next start of the program.
    void Open() {
        // The old window goes first because it still points to the memory object that the next
        // line replaces.
        dialog.reset();
        memory = std::make_unique<ProgramMemory>(QString::fromStdString(disk.Path("memory.conf")));
        OpenWith(memory.get());
    }
    void OpenWith(ProgramMemory* with) {
        // Without this reset, make_unique would build the new window while the old one is still
        // alive, since the assignment destroys the old one last.
        dialog.reset();
        // Nothing to run: "Start" gets as far as the process error.
        dialog = std::make_unique<CPixmill_StarterDlg>(
            std::make_unique<RecordingPrompts>(), platform::ProgramSearch{disk.Path("out"), {}},
            with);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Throws because ASSERT macros work only in functions that return void; the test framework
    // reports the exception as a failure. A widget with the right name but another class counts as
    // missing too.
    template <typename T>
    T& Get(const char* name) {
        T* widget = dialog->findChild<T*>(name);
        if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    QString Text(const char* name) { return Get<QLineEdit>(name).text(); }
    bool Ticked(const char* name) { return Get<QCheckBox>(name).isChecked(); }
    QComboBox& Formats() { return Get<QComboBox>("outputFormatCombo"); }
    FolderTreeWidget& Tree(const char* name) { return Get<FolderTreeWidget>(name); }
    // Gives an empty string when the tree has no current item, so a comparison with a path fails
    // instead of crashing.
    std::string Selected(const char* tree) {
        QTreeWidgetItem* item = Tree(tree).currentItem();
        return item ? Tree(tree).ItemPath(item) : std::string();
    }
    QString Path(const std::string& relative) {
        return QString::fromStdString(disk.Path(relative));
    }
    // Sends real mouse events, so a button reacts as it does to a user, clicked signal included,
    // and a disabled one does not react.
    static void Click(QAbstractButton& button) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    }

    // Every choice made, then the window closed.
    void ChooseEverythingAndClose() {
        // The order matters below: the input format and filter script fields start out disabled
        // and take typed text only after their check boxes are ticked. The cancel button ends the
        // session, and the choices are expected to be kept even so.
        ASSERT_NO_FATAL_FAILURE(Open());
        Tree("sourceTree").SelectPath(disk.Path("photos/2024"));
        Tree("destinationTree").SelectPath(disk.Path("out"));
        Formats().setCurrentIndex(Formats().findText("PNG"));
        Click(Get<QCheckBox>("specifyInputFormatCheck"));
        QTest::keyClicks(&Get<QLineEdit>("inputFormatEdit"), "JPG");
        Click(Get<QCheckBox>("useFiltersCheck"));
        QTest::keyClicks(&Get<QLineEdit>("filterScriptEdit"), Path("warm.fil"));
        Click(Get<QCheckBox>("dontPreserveCheck"));
        Click(Get<QPushButton>("cancelButton"));
        EXPECT_FALSE(dialog->isVisible());
    }

    // Describes a window with nothing remembered. Index -1 means that no output format is chosen,
    // not that the first one is.
    void ExpectDefaults() {
        for (const char* name : {"selectedSourceEdit", "selectedDestinationEdit", "inputFormatEdit",
                                 "filterScriptEdit"}) {
            EXPECT_EQ(Text(name), "") << name;
        }
        EXPECT_EQ(Formats().currentIndex(), -1);
        for (const char* name :
             {"specifyInputFormatCheck", "useFiltersCheck", "dontPreserveCheck"}) {
            EXPECT_FALSE(Ticked(name)) << name;
        }
        for (const char* name : {"sourceTree", "destinationTree"}) {
            EXPECT_EQ(Tree(name).currentItem(), nullptr) << name;
        }
    }

    // Members are destroyed in reverse order: the window first, then the memory it points to, and
    // the folder with the memory file last.
    ScratchFolder disk;
    std::unique_ptr<ProgramMemory> memory;
    std::unique_ptr<CPixmill_StarterDlg> dialog;
};

}  // namespace

TEST_F(StarterMemoryTest, ClosedWindowComesBackWithEveryChoice) {
    ASSERT_NO_FATAL_FAILURE(ChooseEverythingAndClose());
    ASSERT_NO_FATAL_FAILURE(Open());

    // The text field and the tree selection are compared separately, since restoring one does not
    // prove that the other followed.
    EXPECT_EQ(Text("selectedSourceEdit"), Path("photos/2024"));
    EXPECT_EQ(Selected("sourceTree"), disk.Path("photos/2024"));
    EXPECT_EQ(Text("selectedDestinationEdit"), Path("out"));
    EXPECT_EQ(Selected("destinationTree"), disk.Path("out"));
    EXPECT_EQ(Formats().currentText(), "PNG");
    EXPECT_TRUE(Ticked("specifyInputFormatCheck"));
    // A restored tick must also enable the field that depends on it, just as a click does.
    EXPECT_TRUE(Get<QLineEdit>("inputFormatEdit").isEnabled());
    EXPECT_EQ(Text("inputFormatEdit"), "JPG");
    EXPECT_TRUE(Ticked("useFiltersCheck"));
    EXPECT_TRUE(Get<QLineEdit>("filterScriptEdit").isEnabled());
    EXPECT_EQ(Text("filterScriptEdit"), Path("warm.fil"));
    EXPECT_TRUE(Ticked("dontPreserveCheck"));

    // The roots stay the trees' only top level.
    const std::vector<std::string> roots = platform::ListRoots();
    for (const char* name : {"sourceTree", "destinationTree"}) {
        ASSERT_EQ(Tree(name).topLevelItemCount(), int(roots.size())) << name;
        EXPECT_EQ(Tree(name).topLevelItem(0)->text(0).toStdString(), roots.front());
    }
}

TEST_F(StarterMemoryTest, RemovedFolderFallsBackToItsParentAndRemovedScriptIsDropped) {
    ASSERT_NO_FATAL_FAILURE(ChooseEverythingAndClose());
    // Both are removed while no window is visible and before the next one is built, so the new
    // window meets remembered paths that no longer exist. A folder falls back to photos, but a
    // script has no such substitute, and its check box stays ticked over an empty field.
    disk.Remove("photos/2024");
    disk.Remove("warm.fil");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text("selectedSourceEdit"), Path("photos"));
    EXPECT_EQ(Text("selectedDestinationEdit"), Path("out"));
    EXPECT_EQ(Text("filterScriptEdit"), "");
    EXPECT_TRUE(Ticked("useFiltersCheck"));
}

TEST_F(StarterMemoryTest, StartKeepsTheChoicesBeforeItRuns) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Tree("sourceTree").SelectPath(disk.Path("photos"));
    Tree("destinationTree").SelectPath(disk.Path("out"));
    Formats().setCurrentIndex(Formats().findText("TIFF"));
    Click(Get<QPushButton>("startButton"));
    // A second memory object reads the same file right after the click. The cancel button was not
    // pressed, so the values do not depend on closing the window that way.
    const ProgramMemory kept(QString::fromStdString(disk.Path("memory.conf")));
    EXPECT_EQ(kept.Path("source"), disk.Path("photos"));
    EXPECT_EQ(kept.Text("outputFormat"), QString("TIFF"));
}

TEST_F(StarterMemoryTest, NonsenseSettingsGiveTheDefaults) {
    // The first case is well-formed but has unusable values: a relative path, a path with "..",
    // words and numbers where a yes or no belongs, and typed values in QSettings notation. The
    // second begins with a null byte, so it needs the s suffix; as a plain C string it would be
    // empty.
    const std::string cases[] = {
        "[General]\nsource=relative\ndestination=@ByteArray(/a/../b)\noutputFormat=GIF\n"
        "specifyInputFormat=banana\nuseFilters=2\ndontPreserveStructure=@Point(1 2)\n"
        "inputFormat=@ByteArray(JPG)\nfilterScript=a, b\n",
        "\0\xff\xfe[General]]]source=/\n\x01="s,
    };
    for (const std::string& bytes : cases) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the window opens. Binary mode keeps them unchanged.
        std::ofstream(disk.Path("memory.conf"), std::ios::binary) << bytes;
        ASSERT_NO_FATAL_FAILURE(Open());
        ExpectDefaults();
    }
}

TEST_F(StarterMemoryTest, NoRememberRunLeavesNoFile) {
    const TemporaryHome home(disk.Path());
    // The run with --no-remember has to come first: after a remembering run the file would exist
    // already and its absence could not be tested.
    for (const bool remember : {false, true}) {
        const std::unique_ptr<ProgramMemory> run = ProgramMemory::ForProgram(
            "Pixmill_Starter", remember ? QStringList{"Pixmill_Starter"}
                                        : QStringList{"Pixmill_Starter", "--no-remember"});
        ASSERT_NO_FATAL_FAILURE(OpenWith(run.get()));
        Tree("sourceTree").SelectPath(disk.Path("photos"));
        Click(Get<QPushButton>("cancelButton"));
        EXPECT_EQ(std::filesystem::exists(disk.Path(".config/Pixmill/Pixmill_Starter.conf")),
                  remember);
        // run is destroyed at the end of each pass while dialog is a fixture member, so the window
        // must go before the memory it points to.
        dialog.reset();
    }
}

TEST_F(StarterMemoryTest, DroppedFolderIsSelectedInItsTreeAndScriptTicksUseFilters) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const DropResult onSource = DropOn(Tree("sourceTree"), {FileUrl(disk.Path("photos/2024"))});
    EXPECT_TRUE(onSource.accepted);
    EXPECT_EQ(onSource.action, Qt::CopyAction);
    EXPECT_EQ(Text("selectedSourceEdit"), Path("photos/2024"));
    EXPECT_EQ(Selected("sourceTree"), disk.Path("photos/2024"));
    EXPECT_EQ(Text("selectedDestinationEdit"), "");

    // Here the drop goes to the viewport, the child widget that covers a tree's contents, while
    // the drop above went to the tree itself. Both have to work.
    EXPECT_TRUE(DropOn(*Tree("destinationTree").viewport(), {FileUrl(disk.Path("out"))}).accepted);
    EXPECT_EQ(Text("selectedDestinationEdit"), Path("out"));

    // Onto a field that takes text, too.
    EXPECT_TRUE(
        DropOn(Get<QLineEdit>("inputFormatEdit"), {FileUrl(disk.Path("warm.fil"))}).accepted);
    EXPECT_EQ(Text("filterScriptEdit"), Path("warm.fil"));
    EXPECT_TRUE(Ticked("useFiltersCheck"));
    EXPECT_TRUE(Get<QLineEdit>("filterScriptEdit").isEnabled());
    // A line edit inserts dropped text by default, so this makes sure that the script's path went
    // only to the filter field.
    EXPECT_EQ(Text("inputFormatEdit"), "");
}

TEST_F(StarterMemoryTest, AnythingElseDroppedIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // This folder has the extension of a filter script, so a check of the name alone would wrongly
    // accept it.
    disk.MakeFolder("folder.fil");
    struct Case {
        const char* onto;
        QList<QUrl> urls;
        Qt::DropActions offered;
    };
    // Each row breaks one condition: a file or a missing path on a tree, two folders at once, a
    // web address, a drag that offers no copy, a target that takes no folder, and a folder or a
    // wrong extension as script.
    const Case cases[] = {
        {"sourceTree", {FileUrl(disk.Path("notes.txt"))}, Qt::CopyAction},
        {"sourceTree", {FileUrl(disk.Path("missing"))}, Qt::CopyAction},
        {"sourceTree", {FileUrl(disk.Path("out")), FileUrl(disk.Path("photos"))}, Qt::CopyAction},
        {"sourceTree", {QUrl("https://example.org/photos")}, Qt::CopyAction},
        {"sourceTree", {FileUrl(disk.Path("out"))}, Qt::MoveAction},
        {"startButton", {FileUrl(disk.Path("out"))}, Qt::CopyAction},
        {"filterScriptEdit", {FileUrl(disk.Path("folder.fil"))}, Qt::CopyAction},
        {"filterScriptEdit", {FileUrl(disk.Path("notes.txt"))}, Qt::CopyAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onto);
        EXPECT_FALSE(DropOn(Get<QWidget>(c.onto), c.urls, c.offered).accepted);
    }
    // One window serves all the cases, so a single check at the end shows that none of the refused
    // drops left a trace.
    ExpectDefaults();
}
