#include "watch/MeasureFiles.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>

#include "platform/system/System.h"

namespace watch {

namespace {

// The threads that pay for a pass, as measured on 2 and on 15 cores. After a quiet (the first
// pass after a start, or one minutes after the last) each thread must start: below 8,000 links
// one thread costs the least processor time and the others do not save enough wall time to pay
// for their start; above, more threads while they still cut the wall time without adding more
// than a tenth to the processor time. Soon after another pass the threads it left are woken,
// which costs far less, and pays from fewer links.
struct ThreadsFromSize {
    qsizetype links;
    int threads;
};
constexpr std::array<ThreadsFromSize, 2> kAfterAQuiet = {{
    {8000, 4},
    {60000, 6},
}};
constexpr std::array<ThreadsFromSize, 2> kSoonAfterAnother = {{
    {8000, 4},
    {60000, 6},
}};

// Looks at the block's files; a failure ends the block's looks, and is kept.
void lookAt(platform::System& system, LinkBlock& block, std::exception_ptr& failure) {
    try {
        for (qsizetype i = 0; i < block.size(); ++i) {
            block.facts[static_cast<std::size_t>(i)] = system.fileFacts(block.path(i));
        }
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
}

}  // namespace

int MeasureFiles::threadsFor(qsizetype links, bool soonAfterAnother) {
    int threads = 1;
    for (const ThreadsFromSize& step : soonAfterAnother ? kSoonAfterAnother : kAfterAQuiet) {
        if (links >= step.links) {
            threads = step.threads;
        }
    }
    return std::max(1, std::min(threads, QThread::idealThreadCount()));
}

MeasureFiles::MeasureFiles(platform::System& system, int threads, Caller caller)
    : m_system(system), m_threads(std::max(1, threads)), m_caller(caller) {}

MeasureFiles::~MeasureFiles() {
    {
        const std::lock_guard guard(m_guard);
        m_waiting.clear();
    }
    // A task still in the pool's queue runs here, and finds nothing left.
    for (QFuture<void>& task : m_tasks) {
        task.waitForFinished();
    }
    // Each task's last touch of this came under the guard: this one says so to the checker.
    const std::lock_guard guard(m_guard);
}

void MeasureFiles::callerMayLook() {
    m_caller = Caller::Looks;
}

int MeasureFiles::lookersInThePool() const {
    return m_caller == Caller::Looks ? m_threads - 1 : m_threads;
}

void MeasureFiles::add(LinkBlock& block) {
    block.facts.assign(static_cast<std::size_t>(block.size()), std::nullopt);
    bool another = false;
    {
        std::unique_lock guard(m_guard);
        if (lookersInThePool() == 0 && m_taking == 0) {
            // The caller alone looks, as each block comes.
            guard.unlock();
            std::exception_ptr failure;
            lookAt(m_system, block, failure);
            guard.lock();
            if (failure && !m_failure) {
                m_failure = failure;
            }
            return;
        }
        m_waiting.push_back(&block);
        if (m_taking < lookersInThePool()) {
            ++m_taking;
            another = true;
        }
    }
    if (another) {
        m_tasks.push_back(
            QtConcurrent::run(QThreadPool::globalInstance(), &MeasureFiles::takeBlocks, this));
    }
}

void MeasureFiles::takeBlocks() {
    std::unique_lock guard(m_guard);
    while (!m_waiting.empty()) {
        LinkBlock* block = m_waiting.front();
        m_waiting.pop_front();
        ++m_looking;
        guard.unlock();
        std::exception_ptr failure;
        lookAt(m_system, *block, failure);
        guard.lock();
        --m_looking;
        if (failure && !m_failure) {
            m_failure = failure;
        }
    }
    --m_taking;
    m_looked.notify_all();
}

bool MeasureFiles::finish(QDeadlineTimer deadline) {
    std::unique_lock guard(m_guard);
    // A caller that may look takes its share from the last block back, as the pool's threads
    // take them from the first.
    while (m_caller == Caller::Looks && !m_waiting.empty()) {
        LinkBlock* block = m_waiting.back();
        m_waiting.pop_back();
        guard.unlock();
        std::exception_ptr failure;
        lookAt(m_system, *block, failure);
        guard.lock();
        if (failure && !m_failure) {
            m_failure = failure;
        }
    }
    const auto looked = [this] { return m_looking == 0 && m_waiting.empty(); };
    if (deadline.isForever()) {
        m_looked.wait(guard, looked);
    } else if (!m_looked.wait_for(
                   guard, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                   looked)) {
        return false;
    }
    const std::exception_ptr failure = std::exchange(m_failure, nullptr);
    guard.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

}  // namespace watch
