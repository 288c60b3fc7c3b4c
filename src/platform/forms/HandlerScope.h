#pragma once

class QEventLoop;

namespace platform::forms {

// Marks the time a handler of the program runs. A handler that opens a modal box spins an
// event loop of its own; timer ticks that fall in it are skipped, so that no tick ever runs
// inside another handler.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

    static bool active() { return s_depth > 0; }

    // Runs the loop until it is quit, in the middle of a long handler, letting the windows
    // repaint and nothing else of the program run: the window system's events but input are
    // handled, and input waits until the outermost handler has ended. A timer's tick that falls
    // meanwhile is owed, and comes once when the handlers have ended.
    static void letWindowsRepaint(QEventLoop& loop);
    static bool isRepainting() { return s_repainting > 0; }

private:
    static inline int s_depth = 0;
    static inline int s_repainting = 0;
};

}  // namespace platform::forms
