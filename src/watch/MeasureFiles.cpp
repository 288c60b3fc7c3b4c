#include "watch/MeasureFiles.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "platform/system/System.h"

namespace watch {

namespace {

// Below this many links one thread is quicker: the looks take less time than starting others
// saves, and cost less processor time in all.
constexpr qsizetype kOneThreadBelow = 4000;
// Links for each further thread.
constexpr qsizetype kLinksPerThread = 4000;
// Beyond this many threads the looks mostly wait for each other in the file system: a pass
// gains little time for much processor time.
constexpr int kMostThreads = 4;

}  // namespace

int MeasureFiles::threadsFor(qsizetype links) {
    if (links < kOneThreadBelow) {
        return 1;
    }
    const int most = std::min(kMostThreads, QThread::idealThreadCount());
    return static_cast<int>(std::clamp<qsizetype>(links / kLinksPerThread, 1, std::max(1, most)));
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
    // A look still in the pool's queue is taken by this thread, so the caller helps at the end.
    for (Look& look : m_looks) {
        look.done.waitForFinished();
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
