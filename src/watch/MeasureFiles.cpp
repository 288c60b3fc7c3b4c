#include "watch/MeasureFiles.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include "platform/system/System.h"
#include "watch/HelperThreads.h"

namespace watch {

namespace {

// Files taken at a time: few enough that every thread gets some and that the last block, which
// one thread looks at after the walk, is short; many enough that handing them out costs
// nothing beside the looks.
constexpr std::size_t kLeastBlock = 16;
constexpr std::size_t kMostBlock = 1024;

}  // namespace

int measuringThreads() {
    return HelperThreads::kept().size() + 1;
}

// What the caller and the helpers share; a helper that wakes after the caller has gone finds
// no block left, and touches nothing else.
struct MeasureFiles::Share {
    Share(platform::System& lookingAt, std::size_t files)
        : system(lookingAt),
          count(files),
          blockSize(std::clamp<std::size_t>(
              files / (4 * static_cast<std::size_t>(measuringThreads())), kLeastBlock, kMostBlock)),
          blockCount((files + blockSize - 1) / blockSize),
          blocks(std::make_unique<Block[]>(blockCount)),
          facts(files),
          filling(blocks.get()) {}

    // Takes blocks and looks at their files until none is left.
    void work() {
        for (std::size_t k = nextBlock.fetch_add(1); k < blockCount; k = nextBlock.fetch_add(1)) {
            Block& block = blocks[k];
            awaitChange(block.complete, 0);
            const std::size_t start = k * blockSize;
            const std::size_t end = std::min(count, start + blockSize);
            if (!abandoned) {
                look(block, start, end);
            }
            if (done.fetch_add(end - start) + (end - start) == count) {
                done.notify_all();
            }
        }
    }

    // The paths of a block, one after the other, as the store keeps their bytes: the walk
    // writes the whole block before it is marked complete. The mark has a cache line of its own,
    // so that helpers looking out for it do not slow the walk that writes beside it. It is an
    // int, which the system's own wait and wake take as it is: marking a block that no helper
    // sleeps on then costs one read.
    struct alignas(64) Block {
        std::string bytes;
        std::vector<std::size_t> ends;
        alignas(64) std::atomic<int> complete{0};
    };

    void look(const Block& block, std::size_t start, std::size_t end) {
        try {
            std::size_t from = 0;
            for (std::size_t i = start; i < end; ++i) {
                const std::size_t to = block.ends[i - start];
                facts[i] = system.fileFacts(
                    QByteArrayView(block.bytes.data() + from, static_cast<qsizetype>(to - from)));
                from = to;
            }
        } catch (...) {
            const std::lock_guard guard(failureGuard);
            failure = std::current_exception();
        }
    }

    void waitForAll() {
        work();
        for (std::size_t looked = done.load(); looked < count; looked = done.load()) {
            awaitChange(done, looked);
        }
    }

    void complete(Block& block) {
        block.complete.store(1, std::memory_order_release);
        block.complete.notify_all();
    }

    platform::System& system;
    const std::size_t count;
    const std::size_t blockSize;
    const std::size_t blockCount;
    std::unique_ptr<Block[]> blocks;
    std::vector<std::optional<platform::FileFacts>> facts;
    // The caller's place in the walk, apart from what the helpers write, which would slow
    // every file it adds if the two shared a cache line.
    std::size_t added = 0;
    std::size_t addedToBlock = 0;
    Block* filling = nullptr;
    alignas(64) std::atomic<std::size_t> nextBlock{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> abandoned{false};
    std::mutex failureGuard;
    std::exception_ptr failure;
    bool finished = false;
};

MeasureFiles::MeasureFiles(platform::System& system, std::size_t count)
    : m_share(std::make_shared<Share>(system, count)) {
    // The helpers, woken by standBy(), take blocks as they come; a single block the caller
    // looks at alone, and the helpers sleep again.
    if (m_share->blockCount > 1) {
        HelperThreads::kept().post([weak = std::weak_ptr(m_share)] {
            if (const std::shared_ptr<Share> share = weak.lock()) {
                share->work();
            }
        });
    } else {
        HelperThreads::kept().standDown();
    }
}

MeasureFiles::~MeasureFiles() {
    if (m_share->finished) {
        return;
    }
    m_share->abandoned = true;
    for (std::size_t k = 0; k < m_share->blockCount; ++k) {
        m_share->complete(m_share->blocks[k]);
    }
    m_share->waitForAll();
}

void MeasureFiles::add(const QString& path) {
    add(QByteArrayView(path.toUtf8()));
}

void MeasureFiles::add(QByteArrayView path) {
    Share& share = *m_share;
    Share::Block& block = *share.filling;
    block.bytes.append(path.data(), static_cast<std::size_t>(path.size()));
    block.ends.push_back(block.bytes.size());
    ++share.added;
    if (++share.addedToBlock == share.blockSize || share.added == share.count) {
        share.complete(block);
        share.addedToBlock = 0;
        ++share.filling;
    }
}

void MeasureFiles::standBy() {
    HelperThreads::kept().standBy();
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
