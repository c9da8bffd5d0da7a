#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>

// Drags urls from outside the program onto the centre of control, as a file manager does: the
// widget there that takes drops (the control or the nearest parent that does) gets the enter, a
// move and, when both are accepted, the drop. Returns whether the drop was accepted, and the
// drop action it was accepted with.
struct DropResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

inline DropResult DropOn(QWidget& control, const QList<QUrl>& urls,
                         Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction |
                                                   Qt::LinkAction) {
    QWidget* receiver = &control;
    QPoint position = control.rect().center();
    while (receiver != nullptr && !receiver->acceptDrops()) {
        position = receiver->mapToParent(position);
        receiver = receiver->isWindow() ? nullptr : receiver->parentWidget();
    }
    if (receiver == nullptr) return {};
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(position, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted()) return {};
    QDragMoveEvent move(position, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &move);
    if (!move.isAccepted()) return {};
    QDropEvent drop(QPointF(position), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

inline QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}
