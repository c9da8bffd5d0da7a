/*
 * Sets a dialog's font and narrows it step by step until the texts fit their controls. The
 * controls need their final sizes before the call, because the widths are compared with them.
 */
#include "TemplateFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace {

constexpr double kTemplatePointSize = 8.0;
constexpr int kStretchSteps[] = {100, 95, 90, 85, 80, 75};

bool TextFits(const QWidget& control) {
    if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
        // A push button's size hint has a minimum width of its own; only the text counts.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // With a text 60 pixels wide and a margin of 4, the button must be at least 68 wide.
        return button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin <=
               button->width();
    }
    if (qobject_cast<const QAbstractButton*>(&control) != nullptr ||
        qobject_cast<const QLabel*>(&control) != nullptr) {
        return control.sizeHint().width() <= control.width();
    }
    return true;
}

bool EveryTextFits(const QWidget& dialog) {
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!TextFits(*control)) return false;
    }
    return true;
}

}  // namespace

void ApplyTemplateFont(QWidget& dialog) {
    QFont font = QApplication::font(&dialog);
    font.setPointSizeF(kTemplatePointSize);
    for (const int stretch : kStretchSteps) {
        font.setStretch(stretch);
        // Set before measuring, since the controls take their metrics from it. If no step fits,
        // the last one, 75, stays.
        dialog.setFont(font);
        if (EveryTextFits(dialog)) return;
    }
}
