#pragma once

#include <utility>

#include "platform/AwayFromTheWindows.h"
#include "platform/forms/HandlerScope.h"

namespace platform::forms {

// Runs a handler's long or waiting step (a store that another program holds, say) off the
// windows' thread while the windows repaint and input waits for the handler's end; what the
// step returns or throws comes back to the handler. The step must touch no window.
template <typename Work>
auto whileWindowsRepaint(Work work) -> decltype(work()) {
    // A step taken outside any handler, as a window's load at the start, holds the timers and
    // input back all the same: nothing else may touch what the step works on.
    const HandlerScope handler;
    return platform::awayFromTheWindows(
        [](QEventLoop& loop) { HandlerScope::letWindowsRepaint(loop); }, std::move(work));
}

}  // namespace platform::forms
