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

// Looks at the files of the blocks of links handed in, each block as soon as it is in. Where one
// thread is chosen, the caller looks as it hands each in; where more are, as many less one take
// the blocks in turn on threads of Qt's pool while the caller reads the next, and the caller
// takes its share once every block is in. Qt's pool keeps a thread that is done for a while,
// waiting without spending processor time, so that a pass soon after another wakes the threads
// it left rather than starting new ones.
//
// The caller's own looks may be bounded by a deadline, as a thread that must keep the windows
// painting needs: past it they stop, and what is left waits for a later call.
class MeasureFiles {
public:
    // The threads that pay for a pass over this many links, by what they cost now: soon after
    // another pass, a wake-up of the threads Qt's pool keeps; after a longer quiet, a start.
    // One below the size where they cost more than they save, then more with the work, up to a
    // few and the cores.
    static int threadsFor(qsizetype links, bool soonAfterAnother);

    MeasureFiles(platform::System& system, int threads);
    // The looks not yet begun are dropped; those under way are waited for.
    ~MeasureFiles();
    MeasureFiles(const MeasureFiles&) = delete;
    MeasureFiles& operator=(const MeasureFiles&) = delete;

    // Its facts stand in it once finish() has returned true. A look that fails leaves the
    // others to go on; finish() throws the first failure.
    void add(LinkBlock& block, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    // Once every block is in: looks at what is left and waits until every file has been looked
    // at. False where the deadline came first, the rest left for a later call.
    bool finish(QDeadlineTimer deadline = QDeadlineTimer::Forever);

private:
    // Takes the blocks waiting, one at a time, until none is left.
    void takeBlocks();
    // Looks at the block this thread has begun until it is done (true) or the deadline passes.
    bool lookHere(QDeadlineTimer deadline);
    void keepFailure(std::exception_ptr failure);

    platform::System& m_system;
    const int m_threads;
    // The block this thread began, from the link given: one that a deadline stopped.
    LinkBlock* m_begun = nullptr;
    qsizetype m_from = 0;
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
