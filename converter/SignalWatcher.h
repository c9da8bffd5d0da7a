#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

class TemporaryFiles;

// Turns SIGINT, SIGTERM and SIGHUP into an orderly end: the signals are blocked in the
// constructing thread (and so in every thread it starts later) and taken by a thread of their
// own, which removes the temporary files, calls onStop (say, to clear a progress line), and
// then ends the process by the same signal, so the parent sees how it ended.
class SignalWatcher {
public:
    SignalWatcher(TemporaryFiles& temporaries, std::function<void(int)> onStop);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    void Watch();

    TemporaryFiles& m_Temporaries;
    std::function<void(int)> m_OnStop;
    sigset_t m_Signals{};
    sigset_t m_PreviousMask{};
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};
