#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// Threads started once that share out the items of a job a block at a time, the caller among
// them: the leanest way a bare program spreads its work, for a baseline beside the pass. They
// can be woken ahead of the job, so that it finds them running, and the caller waits for the
// items to be done, not for every helper to have looked in.
class BareThreads {
public:
    explicit BareThreads(int threads);
    ~BareThreads();
    BareThreads(const BareThreads&) = delete;
    BareThreads& operator=(const BareThreads&) = delete;

    int threads() const { return static_cast<int>(m_helpers.size()) + 1; }
    // A job comes soon: the helpers wake now and look out for it a short while.
    void wake();
    // Runs work(i) for every i below count; returns when all have run.
    void run(std::size_t count, const std::function<void(std::size_t)>& work);

private:
    // What one job shares; a helper that looks in after it ended finds no item left.
    struct Job {
        const std::function<void(std::size_t)>* work = nullptr;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::atomic<int> inside{0};
    };

    void share(Job& job);
    void help();

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Job m_job;
    std::atomic<unsigned> m_round{0};
    std::chrono::steady_clock::time_point m_awakeUntil;
    bool m_ending = false;
};

}  // namespace bench
