#include "watch/MeasureFiles.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>

#include "platform/system/System.h"

namespace watch {

namespace {

// The threads that pay for a first pass in a fresh process, as measured on 2 and on 15 cores:
// below 8,000 links one thread costs the least processor time and the others do not save enough
// wall time to pay for their start; above, more threads while they still cut the wall time
// without adding more than a tenth to the processor time.
struct ThreadsFromSize {
    qsizetype links;
    int threads;
};
constexpr std::array<ThreadsFromSize, 2> kThreadsFromSize = {{
    {8000, 4},
    {60000, 6},
}};

}  // namespace

int MeasureFiles::threadsFor(qsizetype links) {
    int threads = 1;
    for (const ThreadsFromSize& step : kThreadsFromSize) {
        if (links >= step.links) {
            threads = step.threads;
        }
    }
    return std::max(1, std::min(threads, QThread::idealThreadCount()));
}

MeasureFiles::MeasureFiles(platform::System& system, int threads) : m_system(system) {
    if (threads > 1) {
        m_pool = std::make_unique<QThreadPool>();
        // The caller reads the links meanwhile, and looks itself once they are all in.
        m_pool->setMaxThreadCount(threads - 1);
    }
}

MeasureFiles::~MeasureFiles() {
    for (Look& look : m_looks) {
        look.done.cancel();
    }
    // The pool's own end waits for the looks under way and ends its threads.
}

void MeasureFiles::add(LinkBlock& block) {
    block.facts.assign(static_cast<std::size_t>(block.size()), std::nullopt);
    if (!m_pool) {
        lookAt(m_system, block, m_failure);
        return;
    }
    Look& look = m_looks.emplace_back();
    m_handOvers.fetch_add(1, std::memory_order_release);
    look.done = QtConcurrent::run(m_pool.get(), &MeasureFiles::lookAtHandedOver, &m_handOvers,
                                  &m_system, &block, &look.failure);
}

void MeasureFiles::lookAtHandedOver(std::atomic<int>* handOvers, platform::System* system,
                                    LinkBlock* block, std::exception_ptr* failure) {
    handOvers->load(std::memory_order_acquire);
    lookAt(*system, *block, *failure);
    handOvers->fetch_add(1, std::memory_order_release);
}

void MeasureFiles::finish() {
    // A look still in the pool's queue is taken by this thread: from the last block back, as
    // the pool's threads take them from the first, so that the caller helps at the end.
    for (auto look = m_looks.rbegin(); look != m_looks.rend(); ++look) {
        look->done.waitForFinished();
    }
    m_handOvers.load(std::memory_order_acquire);
    for (Look& look : m_looks) {
        if (!m_failure) {
            m_failure = look.failure;
        }
    }
    m_looks.clear();
    if (m_failure) {
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
}

void MeasureFiles::lookAt(platform::System& system, LinkBlock& block, std::exception_ptr& failure) {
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

}  // namespace watch
