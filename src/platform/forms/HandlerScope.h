#pragma once

#include <functional>

class QEventLoop;
class QObject;

namespace platform::forms {

// Marks the time a handler of the program runs, so that nothing re-entrant runs inside it: what
// arrives meanwhile is run, held or refused by the dispatcher (Dispatcher.h), which reads the
// state kept here.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

    // Runs the steps now when no handler runs, else once the outermost handler has ended; not
    // at all when the context has gone by then.
    static void whenHandlersEnd(QObject* context, std::function<void()> steps);
    // Lets the object go once the outermost handler has ended: a nested event loop that a
    // handler runs must not destroy it under the handlers still running.
    static void deleteLaterWhenHandlersEnd(QObject* object);

    // Runs the loop until it is quit, a nested event loop in the middle of a long handler that
    // paints and lets nothing else of the program run: the window system's events but input are
    // handled, and input waits until the outermost handler has ended. A timer's tick that falls
    // meanwhile is owed, and comes once when the handlers have ended.
    static void execNestedLoop(QEventLoop& loop);

private:
    // What the handlers wait for is read by the dispatcher alone (Dispatcher.h).
    friend struct WaitState;
    static bool active() { return s_depth > 0; }
    // A handler waits in a nested event loop deeper than its own, as a modal box's exec().
    static bool isWaitingForBox();
    static bool inNestedLoop() { return s_nestedLoops > 0; }

    // The event loop level at which the enclosing handler began, given back at this one's end.
    int m_enclosingLoopLevel;
    // The event loop level at which the innermost running handler began.
    static inline int s_loopLevel = 0;
    static inline int s_depth = 0;
    static inline int s_nestedLoops = 0;
};

}  // namespace platform::forms
