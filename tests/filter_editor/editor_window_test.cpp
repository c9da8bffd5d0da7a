/*
 * Compares the freshly opened editor window with a table of its controls, then checks its starting
 * state and the keys and button that end it. Controls are found by object name, and each must
 * match its row in id, text and position. The tab order is checked by walking Qt's focus chain
 * once around from the Quit button. The last tests read isVisible() and result() after the dialog
 * closes, since closing hides it while the fixture still holds it.
 */
#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "CommandTemplates.h"
#include "EditorControlIds.h"
#include "EditorFixture.h"

namespace {

// One expected control. An id of -1 marks the group boxes and the label, which have no number of
// their own. The geometry is already converted: a button of 50 x 16 dialog units is 50 * 6 / 4 =
// 75 by 16 * 13 / 8 = 26 pixels.
struct ControlCase {
    const char* objectName;
    int id;
    const char* text;
    QRect geometry;  // the template's dialog units in pixels
};

// Dialog template 102 at 6 px per 4 horizontal and 13 px per 8 vertical units.
const ControlCase kControls[] = {
    {"quitButton", 1, "Quit", {725, 829, 75, 26}},
    {"sourceBox", 1000, "", {14, 26, 384, 416}},
    {"folderTree", 1001, "", {18, 468, 170, 354}},
    {"previewBox", 1002, "", {414, 26, 384, 416}},
    {"scriptEdit", 1003, "", {201, 489, 590, 328}},
    {"previewButton", 1004, "P&review", {672, 462, 119, 24}},
    {"imageGroup", -1, "Image to filter:", {11, 11, 393, 439}},
    {"previewGroup", -1, "Image after filtering preview:", {410, 11, 393, 439}},
    {"treeGroup", -1, "Select a preview image:", {11, 452, 183, 374}},
    {"filterFileGroup", -1, "Filter file", {195, 452, 606, 374}},
    {"openButton", 1005, "Open", {201, 465, 81, 23}},
    {"saveAsButton", 1006, "Save As..", {288, 465, 81, 23}},
    {"noteLabel",
     -1,
     "For additional information regarding Pixmill filters, take a look at the \"docs\" folder "
     "in the Pixmill installation directory.",
     {14, 835, 705, 21}},  // wider than the template: fonts here run wider
    {"insertList", 1009, "", {380, 466, 208, 20}},
    {"insertButton", 1010, "Insert", {593, 466, 66, 20}},
};

// A group box keeps its caption as a title, not a text, so each kind is asked in its own way.
// Other widgets give a null string, which Qt treats as equal to the "" in their rows.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

TEST_F(EditorTest, WindowFollowsTheTemplate) {
    EXPECT_EQ(dialog->windowTitle(), "Pixmill Filter File Editor");
    EXPECT_EQ(dialog->size(), QSize(812, 868));
    // Equal limits mean that the window cannot be resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.objectName);
        auto* w = dialog->findChild<QWidget*>(c.objectName);
        ASSERT_NE(w, nullptr);
        // A widget without this property reads as 0, which no row uses, so a forgotten id fails
        // even where -1 is expected.
        EXPECT_EQ(w->property("controlId").toInt(), c.id);
        EXPECT_EQ(TextOf(w), QString(c.text));
        EXPECT_EQ(w->geometry(), c.geometry);
    }
    EXPECT_TRUE(dialog->findChild<QPushButton*>("quitButton")->isDefault());

    // Tab order of the template, over the controls that take the focus.
    const std::vector<QString> order = {"quitButton",    "folderTree",   "scriptEdit",
                                        "previewButton", "openButton",   "saveAsButton",
                                        "insertList",    "insertButton", "quitButton"};
    // The list begins and ends with the Quit button, so the walk also proves that the ring closes
    // without further stops.
    QWidget* w = dialog->findChild<QWidget*>("quitButton");
    for (size_t i = 1; i < order.size(); ++i) {
        // A tree or text box hands the focus on from its own frame, not from its viewport.
        w = w->nextInFocusChain();
        // Group boxes and labels take no focus, and Qt names its internal children, such as
        // viewports, with "qt_". Both sit in the chain but are no stops for the user. The loop
        // ends at the latest when it comes back to the visible Quit button.
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(dialog.get()) ||
               w->objectName().startsWith("qt_")) {
            w = w->nextInFocusChain();
        }
        EXPECT_EQ(w->objectName(), order[i]) << "after " << order[i - 1].toStdString();
    }
}

TEST_F(EditorTest, StartsWithEverythingEmptyAndTheTemplatesSortedUnselected) {
    QComboBox& list = dialog->InsertList();
    ASSERT_EQ(list.count(), 15);
    EXPECT_EQ(list.currentIndex(), -1);
    QStringList listed;
    for (int i = 0; i < list.count(); ++i) listed << list.itemText(i);
    // The first twelve sorted, the later commands after them.
    QStringList expected;
    for (const CommandTemplate& t : kCommandTemplates) {
        expected << QString::fromStdU16String(std::u16string(t.listed));
    }
    // Only the first twelve are sorted, by character code. A later command must therefore be added
    // at the end of kCommandTemplates, or both this and the fixed count of 15 fail.
    std::sort(expected.begin(), expected.begin() + 12);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.mid(12), (QStringList{"FILTER_FIT(maxX, maxY);", "FILTER_SCALE(percent);",
                                           "FILTER_SHARPEN(amount, radius);"}));
    EXPECT_EQ(listed.front(), "FILTER_COLORIZE(Hue, Saturation);");
    // "(" has a lower code than "_", so the shorter name comes directly before the longer one.
    EXPECT_EQ(listed.indexOf("FILTER_FLIP();") + 1, listed.indexOf("FILTER_FLIP_RGB();"));

    EXPECT_TRUE(dialog->ScriptBox().toPlainText().isEmpty());
    EXPECT_EQ(dialog->ScriptBox().TypingLimit(), 1024);
    EXPECT_FALSE(dialog->SourceBox().hasImage());
    EXPECT_FALSE(dialog->PreviewBox().hasImage());
    EXPECT_GE(dialog->FolderTree().topLevelItemCount(), 1);
    EXPECT_EQ(dialog->FolderTree().topLevelItem(0)->text(0), "/");
    EXPECT_EQ(dialog->FolderTree().GetListingMode(), folder_tree::ListingMode::FoldersThenFiles);
    EXPECT_EQ(dialog->FolderTree().GetExpandButtons(), FolderTreeWidget::ExpandButtons::Shown);
}

TEST_F(EditorTest, QuitAcceptsEscapeCancels) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("quitButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The dialog was only hidden, so the same object can be shown again for the second way out.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(EditorTest, EnterInTheScriptBoxStartsALineAndInTheTreeEndsTheDialog) {
    // setFocus takes effect only in an active window.
    dialog->activateWindow();
    ScriptEdit& edit = dialog->ScriptBox();
    edit.setFocus();
    QTest::keyClicks(&edit, "a");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "b");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit.toPlainText(), "A\nB");

    FolderTreeWidget& tree = dialog->FolderTree();
    tree.setFocus();
    // The tree does not use up the Return key, so it reaches the dialog, which presses its default
    // button, Quit. The script box keeps the key for itself.
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

}  // namespace
