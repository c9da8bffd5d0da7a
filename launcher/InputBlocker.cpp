/*
 * Swallows the user input of one window by filtering the events of the whole application. The
 * constructor installs the object on the application instance, so eventFilter sees an event before
 * its receiver does; it stops the event when IsUserInput and IsInWindow both say yes and lets
 * everything else through. The destructor takes the filter off again, so the block ends with the
 * object.
 */
#include "InputBlocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputBlocker::InputBlocker(QWidget& window, const QWidget* except)
    : m_Window(window), m_Except(except) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputBlocker::IsInWindow(const QObject* object) const {
    // parentWidget() crosses into pop-ups such as a combo box's list, which are windows of
    // their own but still part of this one.
    const QWidget* widget = qobject_cast<const QWidget*>(object);
    for (; widget != nullptr; widget = widget->parentWidget()) {
        // Tested before the window at each step: an excepted widget that is a descendant of the
        // window would otherwise be blocked when the climb goes on to the window.
        if (widget == m_Except) return false;
        if (widget == &m_Window) return true;
    }
    // A receiver that is no widget skips the loop, since the cast gives null, and counts as
    // outside.
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type()) || !IsInWindow(watched)) return false;
    // A close event starts out accepted; left so, the window would close anyway.
    event->ignore();
    return true;
}
