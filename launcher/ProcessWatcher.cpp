/*
 * Turns the end of a child process into a single Ended signal. A notifier on the child's
 * descriptor wakes Check or, when EndNotifier gives a negative value, a repeating timer does;
 * Check asks the child itself, so a wake-up that comes too early does nothing.
 */
#include "ProcessWatcher.h"

#include <QSocketNotifier>

namespace {

// Used only where the kernel has no pidfd: short enough not to keep the user waiting.
constexpr int kPollIntervalMs = 50;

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
    // The descriptor of an ended process stays readable, so an enabled notifier would keep firing.
    if (m_EndNotifier) m_EndNotifier->setEnabled(false);
    m_PollTimer.stop();
    emit Ended();
}
