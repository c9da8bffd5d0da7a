#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

class QDropEvent;
class QMimeData;
class QWidget;

// The one local file or folder that a drag from a file manager carries, as file-system bytes
// (percent-escapes decoded byte by byte, so a name that is not UTF-8 survives). std::nullopt
// for a drag without URLs, with several, or with one that is not a local file.
std::optional<std::string> DraggedLocalPath(const QMimeData* data);

// Sends every file drag that reaches a window to one handler, wherever it lands: on the window
// or on one of its controls that would otherwise take the drag as text (a line edit, say).
// Drags without URLs still reach such controls as before; on the window itself they are
// refused. A drop is accepted as a copy, or failing that a link, never as a move: the source
// must not delete what was dropped on a window that only looks at it.
class FileDropRouter final : public QObject {
public:
    // Whether path can be taken where it is over target; when drop is set, takes it there.
    // target is nullptr while the drag only enters: can it be taken anywhere in the window?
    using Handler = std::function<bool(const std::string& path, QWidget* target, bool drop)>;

    // Makes window accept drops and watches it and every control in it that accepts drops.
    FileDropRouter(QWidget& window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_Window;
    Handler m_Handler;
};
