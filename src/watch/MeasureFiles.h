#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "watch/LinkSnapshot.h"

namespace platform {
class System;
}

namespace watch {

// Looks at the files of the blocks of links handed in, each block as soon as it is in, so that
// the looks go on while the caller reads the next block. A block that finds every looker busy
// brings in another thread of Qt's pool, where one is free, for every few hundred files at most
// and up to a few in all, as the caller helps at the end; they leave once the looks are done.
class MeasureFiles {
public:
    explicit MeasureFiles(platform::System& system);
    // The blocks not yet taken are left; the looks under way are waited for.
    ~MeasureFiles();
    MeasureFiles(const MeasureFiles&) = delete;
    MeasureFiles& operator=(const MeasureFiles&) = delete;

    // Its facts stand in it once finish() has returned.
    void add(LinkSnapshot::Block& block);
    // Once every block is in: helps until every file has been looked at, and throws what a
    // look threw.
    void finish();

private:
    void lookAtBlocks();
    void lookAt(LinkSnapshot::Block& block);
    void waitForHelpers(std::unique_lock<std::mutex>& lock);

    platform::System& m_system;
    std::mutex m_mutex;
    std::condition_variable m_added;  // a block is in, every one is, or the looks stop
    std::condition_variable m_left;   // a helper has left
    std::deque<LinkSnapshot::Block*> m_blocks;
    std::size_t m_waiting = 0;  // lookers waiting for a block
    int m_helpers = 0;          // helpers brought in
    int m_helping = 0;          // helpers that have not left yet
    qsizetype m_handedIn = 0;
    bool m_allIn = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
};

}  // namespace watch
