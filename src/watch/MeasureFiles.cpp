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

// Looks at the block's files from the link given until every one is done or the deadline has
// passed; returns where it stopped. A failure ends the block's looks, and is kept.
qsizetype lookAt(platform::System& system, LinkBlock& block, qsizetype from,
                 QDeadlineTimer deadline, std::exception_ptr& failure) {
    const bool bounded = !deadline.isForever();
    qsizetype i = from;
    try {
        for (; i < block.size(); ++i) {
            // A read of the clock costs a fiftieth of a look, and bounds the wait to one look
            // past the deadline, on a slow disk too.
            if (bounded && deadline.hasExpired()) {
                return i;
            }
            block.facts[static_cast<std::size_t>(i)] = system.fileFacts(block.path(i));
        }
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    return block.size();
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

MeasureFiles::MeasureFiles(platform::System& system, int threads)
    : m_system(system), m_threads(threads) {}

MeasureFiles::~MeasureFiles() {
    {
        const std::lock_guard guard(m_guard);
        m_waiting.clear();
    }
    // A task still in the pool's queue runs here, and finds nothing left.
    for (QFuture<void>& task : m_tasks) {
        task.waitForFinished();
    }
}

void MeasureFiles::add(LinkBlock& block, QDeadlineTimer deadline) {
    block.facts.assign(static_cast<std::size_t>(block.size()), std::nullopt);
    if (m_threads <= 1) {
        // What a deadline left comes first.
        if (lookHere(deadline)) {
            m_begun = &block;
            m_from = 0;
            lookHere(deadline);
        } else {
            m_waiting.push_back(&block);
        }
        return;
    }
    bool another = false;
    {
        const std::lock_guard guard(m_guard);
        m_waiting.push_back(&block);
        if (m_taking < m_threads - 1) {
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
        lookAt(m_system, *block, 0, QDeadlineTimer::Forever, failure);
        guard.lock();
        --m_looking;
        if (failure && !m_failure) {
            m_failure = failure;
        }
    }
    --m_taking;
    m_looked.notify_all();
}

void MeasureFiles::keepFailure(std::exception_ptr failure) {
    if (failure) {
        const std::lock_guard guard(m_guard);
        if (!m_failure) {
            m_failure = failure;
        }
    }
}

bool MeasureFiles::lookHere(QDeadlineTimer deadline) {
    if (m_begun == nullptr) {
        return true;
    }
    std::exception_ptr failure;
    m_from = lookAt(m_system, *m_begun, m_from, deadline, failure);
    keepFailure(failure);
    if (m_from < m_begun->size()) {
        return false;
    }
    m_begun = nullptr;
    return true;
}

bool MeasureFiles::finish(QDeadlineTimer deadline) {
    // This thread takes its share from the last block back, as the pool's threads take them
    // from the first.
    while (lookHere(deadline)) {
        if (m_threads <= 1) {
            if (m_waiting.empty()) {
                break;
            }
            m_begun = m_waiting.front();
            m_waiting.pop_front();
        } else {
            const std::lock_guard guard(m_guard);
            if (m_waiting.empty()) {
                break;
            }
            m_begun = m_waiting.back();
            m_waiting.pop_back();
        }
        m_from = 0;
    }
    if (m_begun != nullptr) {
        return false;
    }
    std::exception_ptr failure;
    {
        std::unique_lock guard(m_guard);
        const auto looked = [this] { return m_looking == 0 && m_waiting.empty(); };
        if (deadline.isForever()) {
            m_looked.wait(guard, looked);
        } else if (!m_looked.wait_for(
                       guard,
                       std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                       looked)) {
            return false;
        }
        failure = std::exchange(m_failure, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

}  // namespace watch
