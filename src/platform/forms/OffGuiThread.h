#pragma once

#include <utility>

#include "platform/RunOnThreadPool.h"
#include "platform/forms/HandlerScope.h"

namespace platform::forms {

// Runs a handler's long or blocking step (a store that answers SQLITE_BUSY while another program
// holds it, say) on Qt's thread pool while the GUI thread spins a nested event loop that paints
// and holds input until the handler ends; what the step returns or throws comes back to the
// handler. The step must touch no widget.
template <typename Work>
auto runOffGuiThread(Work work) -> decltype(work()) {
    // A step taken outside any handler, as a window's load at the start, holds the timers and
    // input back all the same: nothing else may touch what the step works on.
    const HandlerScope handler;
    return platform::runOnThreadPool([](QEventLoop& loop) { HandlerScope::execNestedLoop(loop); },
                                     std::move(work));
}

}  // namespace platform::forms
