/*
 * Checks the script box and the buttons that fill, save and load it: inserting templates, typing
 * and pasting, and the trip through a script file. File names are put into the fixture's prompts
 * before the click, and an empty answer acts as a cancelled question. In the box a line break is
 * one "\n", while a saved file has "\r\n", so tests that look at files compare raw bytes. Round
 * trips are judged both by the text and by a grab of the preview it produces.
 */
#include <QApplication>
#include <QClipboard>
#include <fstream>
#include <iterator>

#include "EditorFixture.h"

namespace {

// Binary mode keeps carriage returns visible on every platform. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line of a test opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Takes the text as listed, with parameter names, not the text that gets inserted. findText gives
// -1 for an unknown entry, which fails here rather than clearing the choice.
void ChooseTemplate(CPixmill_FilterEditorDlg& dialog, const QString& listed) {
    QComboBox& list = dialog.InsertList();
    const int index = list.findText(listed);
    ASSERT_GE(index, 0);
    list.setCurrentIndex(index);
}

void ClickInsert(CPixmill_FilterEditorDlg& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
}

TEST_F(EditorTest, InsertAppendsTheDefaultTextOnANewLineAndKeepsTheChoice) {
    ClickInsert(*dialog);  // nothing chosen: nothing happens
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "");

    ChooseTemplate(*dialog, "FILTER_ROTATE(angle);");
    ClickInsert(*dialog);
    // The break is put before the command even in an empty box, so the text starts with a blank
    // line. The parameter name from the list is replaced by its default, here 1.
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "\nFILTER_ROTATE(1);");
    ClickInsert(*dialog);
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "\nFILTER_ROTATE(1);\nFILTER_ROTATE(1);");
    EXPECT_EQ(dialog->InsertList().currentText(), "FILTER_ROTATE(angle);");

    // At the end, wherever the caret stands.
    QTextCursor start = dialog->ScriptBox().textCursor();
    start.movePosition(QTextCursor::Start);
    dialog->ScriptBox().setTextCursor(start);
    ChooseTemplate(*dialog, "FILTER_FILLRECT(XMin, YMin, XMax, YMax, R, G, B);");
    ClickInsert(*dialog);
    EXPECT_TRUE(dialog->ScriptBox().toPlainText().endsWith(
        "FILTER_ROTATE(1);\nFILTER_FILLRECT(0, 0, 1, 1, 255, 255, 255);"));
    EXPECT_EQ(dialog->ScriptText(), dialog->ScriptBox().toPlainText());
}

TEST_F(EditorTest, TypedLettersBecomeCapitals) {
    ScriptEdit& edit = dialog->ScriptBox();
    edit.setFocus();
    QTest::keyClicks(&edit, "filter_flip();");
    EXPECT_EQ(edit.toPlainText(), "FILTER_FLIP();");
    // Letters beyond ASCII, one key each; a letter without a single capital stays.
    for (const QChar c : QString::fromUtf8("é ß ı")) {
        // Key_unknown leaves the text as the only thing the box can go by, whatever keyboard
        // layout is in use.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &key);
    }
    // é has the capital É and ı has I. The capital of ß would be the two letters SS, so it stays
    // as typed.
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("FILTER_FLIP();É ß I"));
    EXPECT_TRUE(edit.tabChangesFocus());

    // Pasting makes capitals as well, and "\r\n" from the clipboard becomes a single break.
    QApplication::clipboard()->setText("filter_mirror();\r\nfilter_flip();");
    edit.selectAll();
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), "FILTER_MIRROR();\nFILTER_FLIP();");

    edit.setPlainText("filter_flip();");  // text set by the program is kept as it is
    EXPECT_EQ(edit.toPlainText(), "filter_flip();");
}

TEST_F(EditorTest, TypingStopsAt1024CharactersButProgramTextIsNotLimited) {
    ScriptEdit& edit = dialog->ScriptBox();
    edit.setFocus();
    QTest::keyClicks(&edit, QString(1020, QChar(u'A')));
    QTest::keyClick(&edit, Qt::Key_Return);  // a line break counts as one
    // 1020 letters and the break make 1021, so three of these six keys fit and the rest are
    // dropped.
    QTest::keyClicks(&edit, "bcdefg");
    EXPECT_EQ(edit.toPlainText(), QString(1020, QChar(u'A')) + "\nBCD");

    // Replacing a selection makes room again; pasting is cut at the limit.
    QTextCursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::End);
    // Selects the last two characters, "CD". Replacing them leaves 1022 in place and room for two,
    // so "xyzw" is cut to "XY".
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    edit.setTextCursor(cursor);
    QApplication::clipboard()->setText("xyzw");
    edit.paste();
    EXPECT_EQ(edit.toPlainText(), QString(1020, QChar(u'A')) + "\nBXY");
    EXPECT_EQ(edit.toPlainText().size(), 1024);

    const QString longer(3000, QChar(u'Q'));
    // Far above the limit through the program's own call; from here on typing adds nothing, but
    // the text must not be cut back to 1024 either.
    edit.setPlainText(longer);
    EXPECT_EQ(edit.toPlainText(), longer);
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "r");
    EXPECT_EQ(edit.toPlainText(), longer);
    QTest::keyClick(&edit, Qt::Key_Backspace);  // deleting is always possible
    EXPECT_EQ(edit.toPlainText().size(), 2999);
}

TEST_F(EditorTest, SaveAsThenOpenGivesTheSameScriptAndPreview) {
    Select("rgb24.bmp");
    const QString script = "FILTER_MIRROR();\nFILTER_ROTATE(2);";
    SetScript(script);
    ClickPreview();
    const QImage before = dialog->PreviewBox().grab().toImage();

    prompts->saveAnswer = QString::fromStdString(disk.Path("saved.fil"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveAsButton"), Qt::LeftButton);
    // Breaks are written as "\r\n" between lines, and none is added after the last line.
    EXPECT_EQ(ReadBytes(disk.Path("saved.fil")), "FILTER_MIRROR();\r\nFILTER_ROTATE(2);");

    // Emptied so that the text checked below can only come from the file.
    SetScript("");
    prompts->openAnswer = prompts->saveAnswer;
    QTest::mouseClick(dialog->findChild<QPushButton*>("openButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), script + "\n");  // every line ends with a break
    EXPECT_EQ(dialog->ScriptText(), script + "\n");
    ClickPreview();
    // The break that opening adds at the end must not change the filtered picture; QImage compares
    // the pixels.
    EXPECT_EQ(dialog->PreviewBox().grab().toImage(), before);
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorTest, AFileWithCrCrLfLinesOpensAndPreviewsTheSame) {
    Select("rgb24.bmp");
    SetScript("FILTER_MIRROR();\nFILTER_ROTATE(2);");
    ClickPreview();
    const QImage expected = dialog->PreviewBox().grab().toImage();

    // Each "\r\r\n" counts as one break, not two, and the text ends at the byte 0x1A, so "junk"
    // never reaches the box. The hex escape stops before the j, which is no hex digit.
    WriteBytes(disk.Path("windows.fil"), "FILTER_MIRROR();\r\r\nFILTER_ROTATE(2);\r\r\n\x1ajunk");
    prompts->openAnswer = QString::fromStdString(disk.Path("windows.fil"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("openButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_MIRROR();\nFILTER_ROTATE(2);\n");
    ClickPreview();
    EXPECT_EQ(dialog->PreviewBox().grab().toImage(), expected);
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(EditorTest, OpenFailureIsToldAndTheScriptStays) {
    SetScript("FILTER_FLIP();");
    // A folder and a missing file have to be told alike. On Linux a folder can be opened for
    // reading and fails only at the read, so a successful open alone proves nothing.
    for (const std::string& path : {disk.Path("images"), disk.Path("missing.fil")}) {
        // Cleared in each round so that the count of one below belongs to this path alone.
        prompts->messages.clear();
        prompts->openAnswer = QString::fromStdString(path);
        QTest::mouseClick(dialog->findChild<QPushButton*>("openButton"), Qt::LeftButton);
        ASSERT_EQ(prompts->messages.size(), 1u) << path;
        EXPECT_EQ(prompts->messages[0].caption, "File open error");
        EXPECT_EQ(prompts->messages[0].text, "Unable to open file!");
        EXPECT_EQ(prompts->messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_FLIP();");
    }

    prompts->messages.clear();
    prompts->openAnswer.clear();  // cancelled: nothing happens
    QTest::mouseClick(dialog->findChild<QPushButton*>("openButton"), Qt::LeftButton);
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_FLIP();");
}

TEST_F(EditorTest, SaveFailureIsToldWithTheFileNameAndNothingIsLost) {
    SetScript("FILTER_FLIP();");
    // The parent folders do not exist, so the file cannot be created.
    const std::string unwritable = disk.Path("no/such/folder/x.fil");
    prompts->saveAnswer = QString::fromStdString(unwritable);
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveAsButton"), Qt::LeftButton);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].caption, "File save error");
    EXPECT_EQ(prompts->messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(prompts->messages[0].text.contains(QString::fromStdString(unwritable)))
        << prompts->messages[0].text.toStdString();
    EXPECT_EQ(dialog->ScriptBox().toPlainText(), "FILTER_FLIP();");

    // A character a script file cannot hold is refused, not altered.
    prompts->messages.clear();
    SetScript(QString::fromUtf8("FILTER_FLIP(); // 5 €"));
    prompts->saveAnswer = QString::fromStdString(disk.Path("euro.fil"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveAsButton"), Qt::LeftButton);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].caption, "File save error");
    // The refusal leaves nothing behind, not even an empty file under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(disk.Path("euro.fil")));

    prompts->messages.clear();
    prompts->saveAnswer.clear();  // cancelled: nothing written, nothing said
    QTest::mouseClick(dialog->findChild<QPushButton*>("saveAsButton"), Qt::LeftButton);
    EXPECT_TRUE(prompts->messages.empty());
}

}  // namespace
