#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "watch/LinkSnapshot.h"

namespace platform {
class System;
}

namespace watch {

// Looks at the files of the blocks of links handed in, each block as soon as it is in, so that
// the looks go on while the caller reads the next block. A thread is started for a block that
// finds every thread busy, for every few hundred files at most, and up to one fewer than the
// processor's cores (and six), as the caller helps at the end; the threads end with the looks.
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
    void lookAtBlocks(std::stop_token stop);
    void lookAt(LinkSnapshot::Block& block);

    platform::System& m_system;
    const std::size_t m_mostThreads;
    std::mutex m_mutex;
    std::condition_variable_any m_added;
    std::deque<LinkSnapshot::Block*> m_blocks;
    std::size_t m_waiting = 0;  // threads waiting for a block
    qsizetype m_handedIn = 0;
    bool m_allIn = false;
    std::exception_ptr m_failure;
    std::vector<std::jthread> m_threads;
};

}  // namespace watch
