#include "watch/MeasureFiles.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <mutex>

#include "platform/system/System.h"

namespace watch {

namespace {

// Files taken at a time: enough that handing out blocks costs nothing beside the looks, few
// enough that the threads end together.
constexpr std::size_t kBlock = 64;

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

std::vector<std::optional<platform::FileFacts>> measureFiles(platform::System& system,
                                                             std::span<const QString> paths) {
    std::vector<std::optional<platform::FileFacts>> facts(paths.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureGuard;
    const auto work = [&] {
        try {
            for (std::size_t start = next.fetch_add(kBlock); start < paths.size();
                 start = next.fetch_add(kBlock)) {
                const std::size_t end = std::min(paths.size(), start + kBlock);
                for (std::size_t i = start; i < end; ++i) {
                    facts[i] = system.fileFacts(paths[i]);
                }
            }
        } catch (...) {
            const std::lock_guard guard(failureGuard);
            failure = std::current_exception();
            next = paths.size();  // the others stop at their next block
        }
    };
    const std::size_t blocks = (paths.size() + kBlock - 1) / kBlock;
    const auto helperCount = static_cast<std::ptrdiff_t>(std::min<std::size_t>(
        blocks > 0 ? blocks - 1 : 0, static_cast<std::size_t>(helpers().maxThreadCount())));
    std::latch done(helperCount);
    for (std::ptrdiff_t h = 0; h < helperCount; ++h) {
        helpers().start([&] {
            work();
            done.count_down();
        });
    }
    work();
    done.wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return facts;
}

}  // namespace watch
