#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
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
    std::optional<Kept> result;
    std::exception_ptr failure;
    // The work lives on this stack: it has ended before anything here unwinds, even if the
    // loop is left early, as when the program quits.
    std::latch ended(1);
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&] {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                result = true;
            } else {
                result = work();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        ended.count_down();
    }));
    wait(loop);
    ended.wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        return *std::move(result);
    }
}

}  // namespace platform
