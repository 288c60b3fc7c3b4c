#pragma once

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

private:
    static inline int s_depth = 0;
};

}  // namespace platform::forms
