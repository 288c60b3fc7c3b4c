#include "support/BareThreads.h"

#include <algorithm>

namespace bench {

namespace {

constexpr std::size_t kBlock = 64;

}  // namespace

BareThreads::BareThreads(int threads) {
    for (int i = 1; i < threads; ++i) {
        m_helpers.emplace_back([this] { help(); });
    }
}

BareThreads::~BareThreads() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) {
        helper.join();
    }
}

void BareThreads::run(std::size_t count, const std::function<void(std::size_t)>& work) {
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
        m_count = count;
        m_next = 0;
        m_busy = static_cast<int>(m_helpers.size());
        ++m_round;
    }
    m_wake.notify_all();
    share();
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_busy == 0; });
}

void BareThreads::share() {
    for (std::size_t start = m_next.fetch_add(kBlock); start < m_count;
         start = m_next.fetch_add(kBlock)) {
        const std::size_t end = std::min(m_count, start + kBlock);
        for (std::size_t i = start; i < end; ++i) {
            (*m_work)(i);
        }
    }
}

void BareThreads::help() {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_ending || m_round != seen; });
            if (m_ending) {
                return;
            }
            seen = m_round;
        }
        share();
        const std::lock_guard lock(m_mutex);
        if (--m_busy == 0) {
            m_finished.notify_one();
        }
    }
}

}  // namespace bench
