#include "watch/HelperThreads.h"

#include <QThread>
#include <algorithm>

namespace watch {

namespace {

// Long enough to cover the store's part of a pass before its first files are in.
constexpr std::chrono::milliseconds kLookOut{2};

}  // namespace

HelperThreads::HelperThreads() : m_size(std::max(1, QThread::idealThreadCount() - 1)) {}

HelperThreads::~HelperThreads() {
    {
        const std::lock_guard guard(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

HelperThreads& HelperThreads::kept() {
    static HelperThreads helpers;
    return helpers;
}

void HelperThreads::standBy() {
    {
        const std::lock_guard guard(m_mutex);
        startThreads();
        m_awakeUntil = (Clock::now() + kLookOut).time_since_epoch().count();
    }
    m_wake.notify_all();
}

void HelperThreads::standDown() {
    m_awakeUntil = 0;
}

void HelperThreads::post(std::function<void()> work) {
    {
        const std::lock_guard guard(m_mutex);
        startThreads();
        m_work = std::move(work);
        m_posts.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
}

// Made at the first pass: a program that never looks at a file starts none.
void HelperThreads::startThreads() {
    while (m_threads.size() < static_cast<std::size_t>(m_size)) {
        m_threads.emplace_back([this] { run(); });
    }
}

void HelperThreads::run() {
    unsigned seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] {
            return m_ending || m_posts.load(std::memory_order_relaxed) != seen || lookingOut();
        });
        if (m_ending) {
            return;
        }
        if (m_posts.load(std::memory_order_relaxed) != seen) {
            seen = m_posts.load(std::memory_order_relaxed);
            const std::function<void()> work = m_work;
            lock.unlock();
            work();
            lock.lock();
            continue;
        }
        // Looking out, without the lock, until work comes or the time is up.
        lock.unlock();
        while (m_posts.load(std::memory_order_acquire) == seen && lookingOut()) {
            std::this_thread::yield();
        }
        lock.lock();
    }
}

}  // namespace watch
