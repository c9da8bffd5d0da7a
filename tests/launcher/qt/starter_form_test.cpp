/*
 * Checks the starter dialog's controls, window frame and tab order against a dialog template
 * copied into a table. Each test first opens a fresh dialog through the fixture and waits until it
 * is exposed, since visibility and focus can only be judged on a shown window. The layout test
 * walks the table: it finds each widget by object name, compares type, text and state with the
 * help of two helpers, and compares its place with the template units converted to pixels. The tab
 * test keeps its own list of names, which has to follow the table's order when a tab stop is added
 * or moved.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "FolderTreeWidget.h"
#include "StarterControlIds.h"
#include "StarterTestHelpers.h"

using namespace starter_ids;

namespace {

// Dialog units to pixels as a dialog maps its template: 6 px per 4 horizontal and 13 px per
// 8 vertical units, each edge rounded to the nearest pixel on its own.
int Round(double value) { return static_cast<int>(std::floor(value + 0.5)); }
// The size comes from the two rounded edges, so it can differ by a pixel from a size converted
// alone. For x 7 and width 49 the left edge is 10.5, rounded to 11, and the right edge is 84,
// which gives 73 pixels, while 49 units alone are 73.5 and would round to 74.
QRect FromDialogUnits(int x, int y, int width, int height) {
    const int left = Round(x * 6 / 4.0), right = Round((x + width) * 6 / 4.0);
    const int top = Round(y * 13 / 8.0), bottom = Round((y + height) * 13 / 8.0);
    return QRect(left, top, right - left, bottom - top);
}

enum class Kind { Button, DefaultButton, Tree, Label, Edit, ReadOnlyEdit, Group, Combo, Check };

// The object name is the lookup key because several rows share IDC_STATIC as their id. Position
// and size are in dialog units, and enabled is the state right after opening, before an option is
// ticked.
struct TemplateControl {
    int id;
    const char* objectName;
    Kind kind;
    const char* text;
    int x, y, width, height;
    bool enabled;
};

// Dialog template 102, in its order.
const TemplateControl kTemplate[] = {
    {IDOK, "startButton", Kind::DefaultButton, "Start", 193, 260, 60, 16, true},
    {IDCANCEL, "cancelButton", Kind::Button, "Cancel", 193, 280, 60, 16, true},
    {IDC_SOURCE_TREE, "sourceTree", Kind::Tree, "", 7, 20, 116, 175, true},
    {IDC_STATIC, "sourceLabel", Kind::Label, "Source Folder:", 7, 8, 76, 11, true},
    {IDC_DESTINATION_TREE, "destinationTree", Kind::Tree, "", 136, 20, 116, 175, true},
    {IDC_STATIC, "destinationLabel", Kind::Label, "Destination Folder:", 136, 8, 73, 11, true},
    {IDC_SELECTED_SOURCE, "selectedSourceEdit", Kind::ReadOnlyEdit, "", 11, 206, 238, 13, true},
    {IDC_SELECTED_DESTINATION, "selectedDestinationEdit", Kind::ReadOnlyEdit, "", 12, 232, 238,
     12, true},
    {IDC_STATIC, "selectedSourceGroup", Kind::Group, "Selected Source:", 7, 196, 246, 24, true},
    {IDC_STATIC, "selectedDestinationGroup", Kind::Group, "Selected Destination:", 7, 222, 246,
     24, true},
    // 58 is the height of the opened list; the closed box is as high as the style needs.
    {IDC_OUTPUT_FORMAT, "outputFormatCombo", Kind::Combo, "", 108, 259, 64, 58, true},
    {IDC_STATIC, "outputFormatLabel", Kind::Label, "Output format:", 108, 249, 58, 9, true},
    {IDC_SPECIFY_INPUT_FORMAT, "specifyInputFormatCheck", Kind::Check, "Specify Input format", 7,
     248, 81, 12, true},
    {IDC_INPUT_FORMAT, "inputFormatEdit", Kind::Edit, "", 11, 272, 83, 12, false},
    {IDC_INPUT_FORMAT_GROUP, "inputFormatGroup", Kind::Group, "Input format:", 7, 262, 90, 25,
     false},
    {IDC_DONT_PRESERVE_STRUCTURE, "dontPreserveCheck", Kind::Check,
     "Don't preserve dir structure", 79, 290, 102, 11, true},
    {IDC_USE_FILTERS, "useFiltersCheck", Kind::Check, "Use filters", 7, 290, 49, 10, true},
    {IDC_FILTER_SCRIPT_GROUP, "filterScriptGroup", Kind::Group, "Filters script file:", 7, 299,
     246, 39, false},
    {IDC_FILTER_SCRIPT, "filterScriptEdit", Kind::Edit, "", 9, 309, 219, 12, false},
    {IDC_BROWSE_FILTER_SCRIPT, "browseFilterButton", Kind::Button, "...", 232, 308, 17, 13,
     false},
    {IDC_RUN_FILTER_EDITOR, "runFilterEditorButton", Kind::Button, "Run Filter File Editor", 8,
     323, 77, 13, true},
};

// Push buttons and check boxes both match the first cast. Trees and combo boxes fall through to a
// null QString, which compares equal to the empty text in their table rows.
QString TextOf(QWidget& widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(&widget)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
    return {};
}

// Besides the class, this checks the properties that tell two kinds of one class apart, such as
// Button and DefaultButton.
bool IsOfKind(QWidget& widget, Kind kind) {
    switch (kind) {
        case Kind::Button:
        case Kind::DefaultButton: {
            auto* button = qobject_cast<QPushButton*>(&widget);
            return button != nullptr && button->isDefault() == (kind == Kind::DefaultButton);
        }
        case Kind::Tree: return qobject_cast<FolderTreeWidget*>(&widget) != nullptr;
        case Kind::Label: return qobject_cast<QLabel*>(&widget) != nullptr;
        case Kind::Edit:
        case Kind::ReadOnlyEdit: {
            auto* edit = qobject_cast<QLineEdit*>(&widget);
            // A read-only field must also be frameless and an editable one framed, so a read-only
            // field with a frame matches neither kind.
            return edit != nullptr && edit->isReadOnly() == (kind == Kind::ReadOnlyEdit) &&
                   edit->hasFrame() == (kind == Kind::Edit);
        }
        case Kind::Group: return qobject_cast<QGroupBox*>(&widget) != nullptr;
        case Kind::Combo: {
            auto* combo = qobject_cast<QComboBox*>(&widget);
            return combo != nullptr && !combo->isEditable();
        }
        case Kind::Check: {
            auto* check = qobject_cast<QCheckBox*>(&widget);
            return check != nullptr && !check->isTristate();
        }
    }
    return false;
}

class StarterFormTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop before they use a window that was not exposed.
    void Open() {
        dialog = std::make_unique<CPixmill_StarterDlg>(std::make_unique<RecordingPrompts>(),
                                                       platform::ProgramSearch{});
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    std::unique_ptr<CPixmill_StarterDlg> dialog;
};

}  // namespace

TEST_F(StarterFormTest, ControlsSitWhereTheTemplatePutsThem) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const TemplateControl& control : kTemplate) {
        SCOPED_TRACE(control.objectName);
        QWidget* widget = dialog->findChild<QWidget*>(control.objectName);
        ASSERT_NE(widget, nullptr);
        // Geometry is relative to the parent, so the pixel comparison below holds only for direct
        // children of the dialog. Fields drawn inside a group box are therefore its siblings, not
        // its children.
        EXPECT_EQ(widget->parentWidget(), dialog.get());
        EXPECT_EQ(widget->property(kControlIdProperty).toInt(), control.id);
        // The static controls share one id, so what a lookup by that id gives is checked once,
        // after the loop.
        if (control.id != IDC_STATIC) {
            EXPECT_EQ(dialog->Control(control.id), widget);
        }
        EXPECT_TRUE(IsOfKind(*widget, control.kind));
        EXPECT_EQ(TextOf(*widget), control.text);
        EXPECT_EQ(widget->isEnabled(), control.enabled);
        EXPECT_TRUE(widget->isVisible());
        // A push button's size hint may include padding or a minimum width from the style, so the
        // text itself is measured. The "..." button runs from pixel 348 to 374, 26 wide, which
        // leaves 18 for its text.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A few pixels of frame on either side.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
                << "clipped text";
        } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QLabel*>(widget)) {
            EXPECT_LE(widget->sizeHint().width(), widget->width()) << "clipped text";
        }

        const QRect expected =
            FromDialogUnits(control.x, control.y, control.width, control.height);
        // The combo box at x 108 with width 64 must start at pixel 162 and be 96 wide; its height
        // is not compared.
        if (control.kind == Kind::Combo) {
            EXPECT_EQ(widget->pos(), expected.topLeft());
            EXPECT_EQ(widget->width(), expected.width());
        } else {
            EXPECT_EQ(widget->geometry(), expected);
        }
    }
    EXPECT_EQ(dialog->Control(IDC_STATIC), nullptr);
    EXPECT_EQ(dialog->Control(999), nullptr);
}

TEST_F(StarterFormTest, FixedWindowWithCaptionIconAndNoCloseBox) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(dialog->windowTitle(), "Pixmill 2 Starter");
    // 260 by 345 units are 390 by 560.625 pixels, rounded to 390 by 561. Equal minimum and maximum
    // sizes then keep the window from being resized.
    EXPECT_EQ(dialog->size(), FromDialogUnits(0, 0, 260, 345).size());
    EXPECT_EQ(dialog->minimumSize(), dialog->size());
    EXPECT_EQ(dialog->maximumSize(), dialog->size());

    const Qt::WindowFlags flags = dialog->windowFlags();
    // CustomizeWindowHint turns off the default title bar hints, so the caption has to be asked
    // for explicitly and the buttons below stay away unless set.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType absent : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                        Qt::WindowMinimizeButtonHint,
                                        Qt::WindowMaximizeButtonHint}) {
        EXPECT_FALSE(flags.testFlag(absent)) << absent;
    }
    EXPECT_FALSE(dialog->windowIcon().pixmap(32, 32).isNull());
}

TEST_F(StarterFormTest, TabVisitsTheTabStopsInTemplateOrder) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // The application has no focus widget until one of its windows is active, and the loop below
    // dereferences that pointer.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // With both option boxes ticked every tab stop is enabled.
    dialog->findChild<QCheckBox*>("specifyInputFormatCheck")->setChecked(true);
    // setChecked emits no clicked signal, so the dialog has to enable the dependent fields on a
    // change of state, not on a click.
    dialog->findChild<QCheckBox*>("useFiltersCheck")->setChecked(true);
    dialog->findChild<QWidget*>("startButton")->setFocus();

    const std::vector<std::string> expected{
        "startButton",     "cancelButton",          "sourceTree",
        "destinationTree", "outputFormatCombo",     "specifyInputFormatCheck",
        "inputFormatEdit", "dontPreserveCheck",     "useFiltersCheck",
        "filterScriptEdit", "browseFilterButton",   "runFilterEditorButton",
        "startButton"};
    std::vector<std::string> visited{QApplication::focusWidget()->objectName().toStdString()};
    // Thirteen names take twelve key presses, the last of which must wrap around to the start
    // button. The two read-only path fields are not in the list, so a stop at either of them fails
    // the comparison.
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited, expected);
}
