/*
 * Runs the clean-up on a separate thread that waits for the blocked signals in short turns, so it
 * can react to a signal and also notice destruction. Without a signal, the destructor ends the
 * thread first and only then restores the caller's signal mask.
 */
#include "SignalWatcher.h"

#include <pthread.h>

#include <ctime>

#include "TemporaryFiles.h"

SignalWatcher::SignalWatcher(TemporaryFiles& temporaries, std::function<void(int)> onStop)
    : m_Temporaries(temporaries), m_OnStop(std::move(onStop)) {
    sigemptyset(&m_Signals);
    sigaddset(&m_Signals, SIGINT);
    sigaddset(&m_Signals, SIGTERM);
    sigaddset(&m_Signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &m_Signals, &m_PreviousMask);
    m_Thread = std::thread([this] { Watch(); });
}

SignalWatcher::~SignalWatcher() {
    m_Done = true;
    m_Thread.join();
    pthread_sigmask(SIG_SETMASK, &m_PreviousMask, nullptr);
}

void SignalWatcher::Watch() {
    // A wait without a signal ends after 50 ms, which bounds how long an idle watcher delays the
    // destructor's join.
    const timespec tick{0, 50'000'000};
    while (!m_Done) {
        const int sig = sigtimedwait(&m_Signals, nullptr, &tick);
        if (sig <= 0) continue;
        m_Temporaries.RemoveAllAndStop();
        if (m_OnStop) m_OnStop(sig);
        // End by the signal itself: default action, unblocked in this thread, sent to it.
        signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(sig);
    }
}
