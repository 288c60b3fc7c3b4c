#include "watch/MeasureFiles.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "platform/system/System.h"

namespace watch {

namespace {

// Files taken at a time: small enough that every thread gets some, large enough that handing
// them out costs nothing beside the looks.
constexpr std::size_t kLeastBlock = 4;
constexpr std::size_t kMostBlock = 64;

// Threads kept for the passes, one fewer than the cores, as the caller works too; they end
// when they have had nothing to do for a while.
class Helpers : public QThreadPool {
public:
    Helpers() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};

QThreadPool& helpers() {
    static Helpers pool;
    return pool;
}

}  // namespace

int measuringThreads() {
    return helpers().maxThreadCount() + 1;
}

// What the caller and the helpers share; a helper that wakes after the caller has gone finds
// no block left, and touches nothing else.
struct MeasureFiles::Share {
    Share(platform::System& lookingAt, std::size_t files)
        : system(lookingAt),
          count(files),
          block(std::clamp<std::size_t>(files / (8 * static_cast<std::size_t>(measuringThreads())),
                                        kLeastBlock, kMostBlock)),
          paths(files),
          facts(files) {}

    // Takes blocks and looks at their files until none is left.
    void work() {
        for (std::size_t start = next.fetch_add(block); start < count;
             start = next.fetch_add(block)) {
            const std::size_t end = std::min(count, start + block);
            for (std::size_t in = added.load(); in < end; in = added.load()) {
                added.wait(in);
            }
            if (!abandoned) {
                look(start, end);
            }
            if (done.fetch_add(end - start) + (end - start) == count) {
                done.notify_all();
            }
        }
    }

    void look(std::size_t start, std::size_t end) {
        try {
            for (std::size_t i = start; i < end; ++i) {
                facts[i] = system.fileFacts(paths[i]);
            }
        } catch (...) {
            const std::lock_guard guard(failureGuard);
            failure = std::current_exception();
        }
    }

    void waitForAll() {
        work();
        for (std::size_t looked = done.load(); looked < count; looked = done.load()) {
            done.wait(looked);
        }
    }

    platform::System& system;
    const std::size_t count;
    const std::size_t block;
    std::vector<QString> paths;
    std::vector<std::optional<platform::FileFacts>> facts;
    std::atomic<std::size_t> added{0};
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> abandoned{false};
    std::mutex failureGuard;
    std::exception_ptr failure;
    bool finished = false;
};

MeasureFiles::MeasureFiles(platform::System& system, std::size_t count)
    : m_share(std::make_shared<Share>(system, count)) {
    // Started now, the helpers wake while the first paths come in.
    const std::size_t blocks = (count + m_share->block - 1) / m_share->block;
    const std::size_t helperCount = std::min<std::size_t>(
        blocks > 0 ? blocks - 1 : 0, static_cast<std::size_t>(helpers().maxThreadCount()));
    for (std::size_t h = 0; h < helperCount; ++h) {
        helpers().start([share = m_share] { share->work(); });
    }
}

MeasureFiles::~MeasureFiles() {
    if (m_share->finished) {
        return;
    }
    m_share->abandoned = true;
    m_share->added = m_share->count;
    m_share->added.notify_all();
    m_share->waitForAll();
}

void MeasureFiles::add(const QString& path) {
    Share& share = *m_share;
    const std::size_t i = share.added.load(std::memory_order_relaxed);
    share.paths[i] = path;
    share.added.store(i + 1, std::memory_order_release);
    // A helper waits for a whole block; it is woken once the block is in.
    if ((i + 1) % share.block == 0 || i + 1 == share.count) {
        share.added.notify_all();
    }
}

std::vector<std::optional<platform::FileFacts>> MeasureFiles::facts() {
    Share& share = *m_share;
    share.waitForAll();
    share.finished = true;
    if (share.failure) {
        std::rethrow_exception(share.failure);
    }
    return std::move(share.facts);
}

}  // namespace watch
