#include "watch/MeasureFiles.h"

#include <QThreadPool>

#include "platform/system/System.h"

namespace watch {

namespace {

// Files handed in for each helper brought in: waking one of the pool's threads costs about as
// much processor time as looking at a hundred files, starting one a few hundred.
constexpr qsizetype kFilesPerHelper = 256;
// Threads looking at files at once, the caller among them. Beyond this many the looks mostly
// wait for each other in the file system: a pass gains little time for much processor time,
// the more so in a new process, where each thread's first memory comes new from the system.
constexpr int kMostLooking = 6;

}  // namespace

MeasureFiles::MeasureFiles(platform::System& system) : m_system(system) {}

MeasureFiles::~MeasureFiles() {
    std::unique_lock lock(m_mutex);
    m_stopped = true;
    m_added.notify_all();
    waitForHelpers(lock);
}

void MeasureFiles::add(LinkSnapshot::Block& block) {
    block.facts.assign(static_cast<std::size_t>(block.size()), std::nullopt);
    m_handedIn += block.size();
    std::unique_lock lock(m_mutex);
    m_blocks.push_back(&block);
    m_added.notify_one();
    // Another helper only when the lookers there are all busy: while the caller reads the links,
    // a few keep up with it. The pool's threads sleep between passes and end after a while.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (m_waiting == 0 && m_helpers + 1 < std::min(kMostLooking, pool->maxThreadCount()) &&
        m_handedIn >= (m_helpers + 1) * kFilesPerHelper) {
        ++m_helpers;
        ++m_helping;
        lock.unlock();
        const auto left = [this] {
            const std::lock_guard leaving(m_mutex);
            --m_helping;
            m_left.notify_all();
        };
        // Only a thread that is free now: a helper left waiting in the pool's queue could wait
        // for the very thread that waits for it. Without one, those there do it all.
        bool started = false;
        try {
            started = pool->tryStart([this, left] {
                lookAtBlocks();
                left();
            });
        } catch (...) {
            left();
            throw;
        }
        if (!started) {
            left();
            --m_helpers;  // the next block may find a thread free
        }
    }
}

void MeasureFiles::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_allIn = true;
        m_added.notify_all();
    }
    lookAtBlocks();
    std::unique_lock lock(m_mutex);
    waitForHelpers(lock);
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

void MeasureFiles::waitForHelpers(std::unique_lock<std::mutex>& lock) {
    m_left.wait(lock, [this] { return m_helping == 0; });
}

// Takes blocks, one at a time, until every one is in and taken, or the looks stop.
void MeasureFiles::lookAtBlocks() {
    for (;;) {
        LinkSnapshot::Block* block = nullptr;
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_added.wait(lock, [this] { return !m_blocks.empty() || m_allIn || m_stopped; });
            --m_waiting;
            if (m_stopped || m_blocks.empty()) {
                return;
            }
            block = m_blocks.front();
            m_blocks.pop_front();
        }
        lookAt(*block);
    }
}

void MeasureFiles::lookAt(LinkSnapshot::Block& block) {
    try {
        for (qsizetype i = 0; i < block.size(); ++i) {
            block.facts[static_cast<std::size_t>(i)] = m_system.fileFacts(block.path(i));
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
}

}  // namespace watch
