/*
 * Spreads numbered items over the calling thread and a fixed set of helper threads. run()
 * publishes a job under the mutex and raises the round counter; helpers compare that counter with
 * the last round they saw, then claim blocks through share() just as the caller does. wake() only
 * moves a deadline, until which idle helpers spin instead of sleeping.
 */
#include "support/BareThreads.h"

#include <algorithm>

namespace bench {

namespace {

constexpr std::size_t kBlock = 16;
constexpr std::chrono::milliseconds kLookOut{2};

}  // namespace

BareThreads::BareThreads(int threads) {
    // Counting starts at 1 because the caller works too: 4 threads means three helpers, 1 means
    // none.
    for (int i = 1; i < threads; ++i) {
        m_helpers.emplace_back([this] { help(); });
    }
}

BareThreads::~BareThreads() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so a helper about to sleep cannot miss the notification.
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) {
        helper.join();
    }
}

void BareThreads::wake() {
    {
        const std::lock_guard lock(m_mutex);
        m_awakeUntil = std::chrono::steady_clock::now() + kLookOut;
    }
    m_wake.notify_all();
}

void BareThreads::run(std::size_t count, const std::function<void(std::size_t)>& work) {
    // The last job's latest helpers have left it before it is set up again.
    while (m_job.inside.load() != 0) {
        std::this_thread::yield();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_job.work = &work;
        m_job.count = count;
        m_job.next = 0;
        m_job.done = 0;
        m_round.fetch_add(1);
    }
    m_wake.notify_all();
    share(m_job);
    while (m_job.done.load() < count) {
        std::this_thread::yield();
    }
}

void BareThreads::share(Job& job) {
    for (std::size_t start = job.next.fetch_add(kBlock); start < job.count;
         start = job.next.fetch_add(kBlock)) {
        const std::size_t end = std::min(job.count, start + kBlock);
        for (std::size_t i = start; i < end; ++i) {
            (*job.work)(i);
        }
        // Counts finished items, not claimed ones, because run() returns on this figure.
        job.done.fetch_add(end - start);
    }
}

void BareThreads::help() {
    unsigned seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] {
            return m_ending || m_round.load() != seen ||
                   std::chrono::steady_clock::now() < m_awakeUntil;
        });
        if (m_ending) {
            return;
        }
        if (m_round.load() != seen) {
            seen = m_round.load();
            m_job.inside.fetch_add(1);
            lock.unlock();
            share(m_job);
            m_job.inside.fetch_sub(1);
            lock.lock();
            continue;
        }
        // Copied while the mutex is held, since the loop below runs without it.
        const auto until = m_awakeUntil;
        lock.unlock();
        while (m_round.load() == seen && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        lock.lock();
    }
}

}  // namespace bench
