#pragma once

#include <QDeadlineTimer>
#include <QFuture>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "watch/LinkBlock.h"

namespace platform {
class System;
}

namespace watch {

// Looks at the files of the blocks of links handed in, each block as soon as it is in, on as many
// threads as were chosen: threads of Qt's pool take the blocks in turn while the caller reads the
// next, and a caller that may look takes its share once every block is in (where one thread is
// chosen, it looks at each block as it hands it in, and no thread starts). A caller that must
// keep the windows painting never looks itself, as a file on a slow disk could keep it for
// seconds, and waits for the others no longer than its deadline.
//
// Qt's pool keeps a thread that is done for a while, waiting without spending processor time, so
// that a pass soon after another wakes the threads it left rather than starting new ones.
class MeasureFiles {
public:
    // The threads that pay for a pass over this many links, by what they cost now: soon after
    // another pass, a wake-up of the threads Qt's pool keeps; after a longer quiet, a start.
    // One below the size where they cost more than they save, then more with the work, up to a
    // few and the cores.
    static int threadsFor(qsizetype links, bool soonAfterAnother);

    // Whether the caller looks at files itself.
    enum class Caller { Looks, OnlyWaits };

    MeasureFiles(platform::System& system, int threads, Caller caller);
    // The looks not yet begun are dropped; those under way are waited for.
    ~MeasureFiles();
    MeasureFiles(const MeasureFiles&) = delete;
    MeasureFiles& operator=(const MeasureFiles&) = delete;

    // From here on, the caller looks too: one that had to wait goes on on a thread that may.
    void callerMayLook();

    // Its facts stand in it once finish() has returned true. A look that fails leaves the
    // others to go on; finish() throws the first failure.
    void add(LinkBlock& block);
    // Once every block is in: takes the caller's share of what is left, where it may look, and
    // waits until every file has been looked at. False where the deadline came first.
    bool finish(QDeadlineTimer deadline = QDeadlineTimer::Forever);

private:
    // The threads of Qt's pool that look.
    int lookersInThePool() const;
    // Takes the blocks waiting, one at a time, until none is left.
    void takeBlocks();

    platform::System& m_system;
    const int m_threads;
    Caller m_caller;
    std::vector<QFuture<void>> m_tasks;

    // Guards what the pool's threads share with the caller, and says each hand-over to the
    // thread checker, which cannot see the pool's own.
    std::mutex m_guard;
    std::condition_variable m_looked;
    std::deque<LinkBlock*> m_waiting;  // for a look, in the order handed in
    int m_taking = 0;                  // tasks of the pool's that take blocks now
    int m_looking = 0;                 // blocks being looked at on the pool's threads
    std::exception_ptr m_failure;      // the first of every thread's
};

}  // namespace watch
