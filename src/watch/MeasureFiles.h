#pragma once

#include <QFuture>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>

#include "watch/LinkBlock.h"

namespace platform {
class System;
}

namespace watch {

// Looks at the files of the blocks of links handed in, each block as soon as it is in: on the
// caller's thread where one thread is chosen, or else on threads of a pool of Qt's own while the
// caller reads the next block, the caller looking at what is left once every block is in. The
// pool's threads end with it, so that nothing of a pass runs between passes.
class MeasureFiles {
public:
    // The threads that pay for a pass over this many links: one below the size where starting
    // threads costs more than it saves, then more with the work, up to a few and the cores.
    static int threadsFor(qsizetype links);

    MeasureFiles(platform::System& system, int threads);
    // The looks not yet begun are dropped; those under way are waited for.
    ~MeasureFiles();
    MeasureFiles(const MeasureFiles&) = delete;
    MeasureFiles& operator=(const MeasureFiles&) = delete;

    // Its facts stand in it once finish() has returned. A look that fails leaves the others to
    // go on; finish() throws the first failure.
    void add(LinkBlock& block);
    // Once every block is in: waits until every file has been looked at, looking itself.
    void finish();

private:
    // The looks at one block, and what they threw.
    struct Look {
        QFuture<void> done;
        std::exception_ptr failure;
    };

    static void lookAt(platform::System& system, LinkBlock& block, std::exception_ptr& failure);
    // A look on a thread of the pool. What it needs comes as arguments, which Qt's own code
    // hands over, so that everything this code reads comes after the hand-over is said.
    static void lookAtHandedOver(std::atomic<int>* handOvers, platform::System* system,
                                 LinkBlock* block, std::exception_ptr* failure);

    platform::System& m_system;
    std::unique_ptr<QThreadPool> m_pool;  // none: the caller looks at every file
    std::deque<Look> m_looks;
    std::exception_ptr m_failure;  // of the looks on the caller's thread
    // Counts the blocks handed to the pool and the looks done: Qt's pool hands work over by
    // means the thread checker cannot see, and this says each hand-over to it plainly.
    std::atomic<int> m_handOvers{0};
};

}  // namespace watch
