/*
 * Turns file drags over a window into calls of one handler. The event filter sees a drag before
 * the widget it is meant for, reduces it to a single local path and asks the handler with drop
 * false. For a drop that the handler agrees to and AcceptAsCopy can accept, it then calls the
 * handler again with drop true.
 */
#include "FileDropRouter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

std::optional<std::string> DraggedLocalPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QUrl& url = urls.front();
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

namespace {

// Prefers copy to link: a source offering move and link gets link. One offering only move gets
// false, and the event stays as the caller left it.
bool AcceptAsCopy(QDropEvent& event) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions().testFlag(action)) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    return false;
}

}  // namespace

FileDropRouter::FileDropRouter(QWidget& window, Handler handler)
    : QObject(&window), m_Window(window), m_Handler(std::move(handler)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    // Controls added to the window later are not watched.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->acceptDrops()) control->installEventFilter(this);
    }
}

bool FileDropRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    auto& drag = static_cast<QDropEvent&>(*event);
    const bool onWindow = widget == &m_Window;
    if (!onWindow && !drag.mimeData()->hasUrls()) return false;

    // Refused until shown otherwise, so the early return below needs no further step.
    drag.ignore();
    const std::optional<std::string> path = DraggedLocalPath(drag.mimeData());
    if (!path) return true;
    // A drag that enters the window may be taken somewhere else in it: every move asks anew
    // about the place below the cursor, which also sets the cursor's shape.
    QWidget* target = widget;
    if (onWindow && type == QEvent::DragEnter) {
        target = nullptr;
    } else if (onWindow) {
        QWidget* child = m_Window.childAt(drag.position().toPoint());
        if (child != nullptr) target = child;
    }
    if (m_Handler(*path, target, false) && AcceptAsCopy(drag) && type == QEvent::Drop) {
        m_Handler(*path, target, true);
    }
    return true;
}
