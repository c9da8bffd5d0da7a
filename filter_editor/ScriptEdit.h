#pragma once

#include <QPlainTextEdit>
#include <limits>

// The script box: a multi-line text box in which every letter the user types, pastes or drops
// becomes a capital, and typing stops at a limit. Text set by the program (setPlainText) is
// neither changed nor limited. Lines are separated by LF; Tab moves the focus, Enter starts a
// new line.
class ScriptEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ScriptEdit(QWidget* parent = nullptr);

    // The most characters typing may bring the text to; a line break counts as one.
    void SetTypingLimit(int characters) { m_Limit = characters; }
    int TypingLimit() const { return m_Limit; }

    // Every letter with a capital of its own replaced by it, one character at a time, so the
    // text keeps its length.
    static QString ToCapitals(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters typing may still add, the selection being replaced.
    int Room() const;
    // Inserts typed text in place of the selection, as much as the limit allows.
    void InsertTyped(QString text);

    int m_Limit = std::numeric_limits<int>::max();
};
