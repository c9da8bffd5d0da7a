#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// Lets the files of a run settle their names one after the other in conversion order, whatever
// order their workers finish in. Every file taken passes exactly once, so a worker waits only
// for files that other workers hold.
class Turnstile {
public:
    template <class Settle>
    void Pass(size_t turn, Settle&& settle) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Next == turn; });
        struct Advance {
            Turnstile& t;
            ~Advance() {
                ++t.m_Next;
                t.m_Changed.notify_all();
            }
        } advance{*this};
        settle();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    size_t m_Next = 0;
};
