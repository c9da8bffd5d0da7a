#pragma once

#include <QObject>

class QWidget;

// While it lives, window and everything in it, its pop-ups included, take no user input: mouse,
// keyboard, wheel, touch, drag and drop and close requests are dropped before any handler sees
// them. Painting and everything else go on as usual. A window of its own that window owns (a
// progress window over it, say) can be left out of the block as except.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget& window, const QWidget* except = nullptr);
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsInWindow(const QObject* object) const;

    QWidget& m_Window;
    const QWidget* m_Except;
};
