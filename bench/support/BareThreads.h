#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// Threads started once that share out the items of a job a block at a time, the caller among
// them: the leanest way a bare program spreads its work, for a baseline beside the pass.
class BareThreads {
public:
    explicit BareThreads(int threads);
    ~BareThreads();
    BareThreads(const BareThreads&) = delete;
    BareThreads& operator=(const BareThreads&) = delete;

    int threads() const { return static_cast<int>(m_helpers.size()) + 1; }
    // Runs work(i) for every i below count; returns when all have run.
    void run(std::size_t count, const std::function<void(std::size_t)>& work);

private:
    void share();
    void help();

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    const std::function<void(std::size_t)>* m_work = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
    unsigned m_round = 0;
    int m_busy = 0;
    bool m_ending = false;
};

}  // namespace bench
