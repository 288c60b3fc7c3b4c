#include "watch/MeasureFiles.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <system_error>

#include "platform/system/System.h"

namespace watch {

namespace {

// Files handed in for each thread started: a thread costs about as much processor time as
// looking at a few hundred files.
constexpr qsizetype kFilesPerThread = 256;
// Threads looking at files at once, the caller among them. Beyond this many the looks mostly
// wait for each other in the file system: a pass gains little time for much processor time,
// the more so in a new process, where each thread's first memory comes new from the system.
constexpr int kMostLooking = 6;

}  // namespace

MeasureFiles::MeasureFiles(platform::System& system)
    : m_system(system),
      m_mostThreads(
          static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, kMostLooking) - 1)) {}

MeasureFiles::~MeasureFiles() {
    // Each thread stops before any is waited for, so that none takes another block meanwhile.
    for (std::jthread& thread : m_threads) {
        thread.request_stop();
    }
}

void MeasureFiles::add(LinkSnapshot::Block& block) {
    block.facts.assign(static_cast<std::size_t>(block.size()), std::nullopt);
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_blocks.push_back(&block);
        waiting = m_waiting;
    }
    m_added.notify_one();
    m_handedIn += block.size();
    // Another thread only when those there are all busy: while the caller reads the links, a few
    // keep up with it.
    if (waiting == 0 && m_threads.size() < m_mostThreads &&
        m_handedIn >= static_cast<qsizetype>(m_threads.size() + 1) * kFilesPerThread) {
        try {
            m_threads.emplace_back([this](std::stop_token stop) { lookAtBlocks(stop); });
        } catch (const std::system_error&) {
            // The system has no thread to give: the threads there are, and the caller, do it all.
        }
    }
}

void MeasureFiles::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_allIn = true;
    }
    m_added.notify_all();
    lookAtBlocks({});
    for (std::jthread& thread : m_threads) {
        thread.join();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

// Takes blocks, one at a time, until every one is in and taken, or the thread is stopped.
void MeasureFiles::lookAtBlocks(std::stop_token stop) {
    for (;;) {
        LinkSnapshot::Block* block = nullptr;
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            const bool stopped =
                !m_added.wait(lock, stop, [this] { return !m_blocks.empty() || m_allIn; });
            --m_waiting;
            if (stopped || m_blocks.empty()) {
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
            block.facts[static_cast<std::size_t>(i)] =
                m_system.fileFacts(block.path(i));
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
}

}  // namespace watch
