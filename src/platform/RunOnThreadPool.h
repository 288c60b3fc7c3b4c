#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <latch>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// Runs the work on a thread of Qt's global thread pool while the calling thread waits in a nested
// event loop, which `wait` runs until the work has finished (so the GUI thread goes on painting);
// what the work returns or throws comes back here. The work must touch no widget.
template <typename Wait, typename Work>
auto runOnThreadPool(Wait wait, Work work) -> decltype(work()) {
    using Result = decltype(work());
    // A void result is carried as a flag, so that one path serves both.
    using Kept = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    // What the task shares with this thread. It lives on this stack: the task has ended before
    // anything here unwinds, even if the loop is left early, as when the program quits.
    struct Task {
        explicit Task(Work& given) : work(given) {}
        Work& work;
        std::optional<Kept> result;
        std::exception_ptr failure;
        std::latch ended{1};
        // Qt's pool hands the task over in code that ThreadSanitizer does not see; this says
        // that the task sees all that was written before.
        std::atomic<bool> handedOver{false};
    } task(work);
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    task.handedOver.store(true, std::memory_order_release);
    watcher.setFuture(QtConcurrent::run(
        [](Task* shared) {
            shared->handedOver.load(std::memory_order_acquire);
            try {
                if constexpr (std::is_void_v<Result>) {
                    shared->work();
                    shared->result = true;
                } else {
                    shared->result = shared->work();
                }
            } catch (...) {
                shared->failure = std::current_exception();
            }
            shared->ended.count_down();
        },
        &task));
    wait(loop);
    task.ended.wait();
    if (task.failure) {
        std::rethrow_exception(task.failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        return *std::move(task.result);
    }
}

}  // namespace platform
