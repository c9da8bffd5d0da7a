#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "ProcessStart.h"

class QSocketNotifier;

// Owns a started child process and tells the event loop when it has ended, collecting its exit
// status then, so that no ended child lingers as a zombie. Watches the child's pidfd where the
// kernel offers one and polls otherwise; either way nothing blocks.
class ProcessWatcher : public QObject {
    Q_OBJECT

public:
    explicit ProcessWatcher(platform::ChildProcess child, QObject* parent = nullptr);
    ~ProcessWatcher() override;

    bool HasEnded() const { return m_Ended; }

    // The child, for its output pipe, a signal or, once it has ended, its exit status.
    platform::ChildProcess& Child() { return m_Child; }

signals:
    // Emitted once, from the event loop, after the child has ended.
    void Ended();

private:
    void Check();

    platform::ChildProcess m_Child;
    std::unique_ptr<QSocketNotifier> m_EndNotifier;
    QTimer m_PollTimer;
    bool m_Ended = false;
};
