/*
 * Turns what the user enters into capitals and holds it to a length limit before it reaches the
 * document. Key presses and pasted or dropped text pass through ToCapitals and then InsertTyped,
 * which cuts them to Room. Text committed by an input method is cut the same way but goes on to
 * the base class, which also handles its preedit text and replacement range.
 */
#include "ScriptEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace {

// Text a key press types: printable characters, without a command modifier.
bool IsTypedText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString text = event.text();
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        // A character beyond U+FFFF comes as two surrogates, neither of which counts as printable
        // alone, so they are let through.
        if (!c.isPrint() && !c.isSurrogate()) return false;
    }
    return true;
}

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

ScriptEdit::ScriptEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString ScriptEdit::ToCapitals(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // This mapping is one to one: "ß" stays as it is, where QString::toUpper would make "SS"
        // of it.
        const char32_t upper = QChar::toUpper(c);
        // A capital outside the same plane would change the length: keep the letter then.
        if (QChar::requiresSurrogates(upper) == QChar::requiresSurrogates(c)) c = upper;
        if (QChar::requiresSurrogates(c)) {
            result += QChar(QChar::highSurrogate(c));
            result += QChar(QChar::lowSurrogate(c));
        } else {
            result += QChar(static_cast<char16_t>(c));
        }
    }
    return result;
}

int ScriptEdit::Room() const {
    // characterCount() counts one separator per block, plus one at the very end.
    const qsizetype length = document()->characterCount() - 1;
    const QTextCursor cursor = textCursor();
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    // With a limit of 1024, a text of 1020 and 10 selected, 14 more fit. Text set by the program
    // may exceed the limit and make this negative, hence the 0 below.
    const qsizetype room = static_cast<qsizetype>(m_Limit) - (length - selected);
    return room > 0 ? static_cast<int>(std::min<qsizetype>(room, m_Limit)) : 0;
}

void ScriptEdit::InsertTyped(QString text) {
    const int room = Room();
    if (text.size() > room) {
        text.truncate(room);
        // Never leave half a surrogate pair behind.
        if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
        QApplication::beep();
    }
    // Leave before insertText, which would delete the selection even with nothing to put in its
    // place.
    if (text.isEmpty()) return;
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ScriptEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Shift+Enter comes here too and makes an ordinary line break, not the line separator the base
    // class would insert.
    if (IsEnter(*event) && !(event->modifiers() & Qt::ControlModifier)) {
        InsertTyped(QStringLiteral("\n"));
        event->accept();
        return;
    }
    if (IsTypedText(*event)) {
        InsertTyped(ToCapitals(event->text()));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);  // moves, deletions, shortcuts (paste comes back here)
}

void ScriptEdit::inputMethodEvent(QInputMethodEvent* event) {
    // While a word is still being composed nothing is committed; capitals and the limit apply at
    // the commit.
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QString committed = ToCapitals(event->commitString());
    const int room = Room();
    if (committed.size() > room) {
        committed.truncate(room);
        if (!committed.isEmpty() && committed.back().isHighSurrogate()) committed.chop(1);
        QApplication::beep();
    }
    QInputMethodEvent capitals(event->preeditString(), event->attributes());
    capitals.setCommitString(committed, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&capitals);
}

void ScriptEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString text = source->text();
    // CR LF must be replaced before single CRs, or each pair would become two line breaks and
    // count twice against the limit.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    InsertTyped(ToCapitals(text));
}
