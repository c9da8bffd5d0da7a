#include "ProcessWatcher.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include "InputBlocker.h"

namespace {

// Used only where the kernel has no pidfd: short enough not to keep the user waiting.
constexpr int kPollIntervalMs = 50;

// The wait cursor for as long as it lives, on every way out.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

ProcessWatcher::ProcessWatcher(platform::ChildProcess child, QObject* parent)
    : QObject(parent), m_Child(std::move(child)) {
    if (m_Child.EndNotifier() >= 0) {
        m_EndNotifier = std::make_unique<QSocketNotifier>(m_Child.EndNotifier(),
                                                          QSocketNotifier::Read);
        connect(m_EndNotifier.get(), &QSocketNotifier::activated, this, &ProcessWatcher::Check);
    } else {
        connect(&m_PollTimer, &QTimer::timeout, this, &ProcessWatcher::Check);
        m_PollTimer.start(kPollIntervalMs);
    }
}

ProcessWatcher::~ProcessWatcher() = default;

void ProcessWatcher::Check() {
    if (m_Ended || !m_Child.HasEnded()) return;
    m_Ended = true;
    if (m_EndNotifier) m_EndNotifier->setEnabled(false);
    m_PollTimer.stop();
    emit Ended();
}

void WaitForChildProcess(QWidget& window, platform::ChildProcess child) {
    ProcessWatcher watcher(std::move(child));
    QEventLoop loop;
    QObject::connect(&watcher, &ProcessWatcher::Ended, &loop, &QEventLoop::quit);
    const InputBlocker blocker(window);
    const WaitCursor cursor;
    loop.exec();
}
