#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace watch {

// Threads kept for the passes, one fewer than the cores, as the caller works too. Between
// passes they sleep. Told that work is coming, they wake and look out for it a short while:
// a sleeping thread takes longer to wake than a small pass takes to look at its files, so the
// waking is done while the caller gets the work ready.
class HelperThreads {
public:
    HelperThreads();
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // The helpers of the passes.
    static HelperThreads& kept();

    int size() const { return m_size; }
    // Work comes soon: the helpers wake now.
    void standBy();
    // No work comes after all: the helpers may sleep again.
    void standDown();
    // Every helper runs the work once, as it comes to it; the caller's work must hold up when
    // a helper comes late, or not at all.
    void post(std::function<void()> work);

private:
    using Clock = std::chrono::steady_clock;

    void startThreads();
    void run();
    bool lookingOut() const {
        return Clock::now().time_since_epoch().count() <
               m_awakeUntil.load(std::memory_order_relaxed);
    }

    const int m_size;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::function<void()> m_work;
    std::atomic<unsigned> m_posts{0};
    std::atomic<Clock::rep> m_awakeUntil{0};  // the clock's ticks
    bool m_ending = false;
};

// Waits until the value is no longer the one given: looking out a short while first, since
// the threads of a pass are about to change it, and then asleep.
template <typename T>
void awaitChange(const std::atomic<T>& value, T old) {
    const auto lookOutUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (value.load(std::memory_order_acquire) == old) {
        if (std::chrono::steady_clock::now() < lookOutUntil) {
            std::this_thread::yield();
        } else {
            value.wait(old, std::memory_order_acquire);
        }
    }
}

}  // namespace watch
