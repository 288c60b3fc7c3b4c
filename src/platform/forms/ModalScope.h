#pragma once

namespace platform::forms {

// Marks the time a modal box spins its own event loop inside a handler. Timer ticks that fall
// in it are skipped, so that no tick ever runs inside another handler.
class ModalScope {
public:
    ModalScope() { ++s_depth; }
    ~ModalScope() { --s_depth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    static bool active() { return s_depth > 0; }

private:
    static inline int s_depth = 0;
};

}  // namespace platform::forms
