/*
 * Decides whether an entry runs now, waits or is turned away, and carries that out. dispatch()
 * asks verdict(), which reads the handlers' state afresh through WaitState and changes nothing. A
 * held entry is queued with HandlerScope and comes back through dispatch(), to be judged again by
 * the state of that later moment.
 */
#include "platform/forms/Dispatcher.h"

#include <QApplication>
#include <QWidget>
#include <utility>

#include "platform/forms/HandlerScope.h"

namespace platform::forms {

// The handlers' state, which only the door reads.
struct WaitState {
    static bool handler() { return HandlerScope::active(); }
    static bool box() { return HandlerScope::isWaitingForBox(); }
    static bool nestedLoop() { return HandlerScope::inNestedLoop(); }
};

Verdict verdict(Entry entry) {
    const bool handler = WaitState::handler();
    switch (entry) {
        case Entry::Press:
            // Tested before the nested loop, so a press made while a box stands inside such a loop
            // is refused, not held.
            if (WaitState::box()) {
                return Verdict::Refuse;
            }
            return handler && WaitState::nestedLoop() ? Verdict::Hold : Verdict::Run;
        case Entry::Choice:
            return WaitState::box() ? Verdict::Refuse : Verdict::Run;
        case Entry::Tick:
            if (!handler) {
                return Verdict::Run;
            }
            return WaitState::nestedLoop() ? Verdict::Hold : Verdict::Refuse;
        case Entry::QuickTick:
            return handler ? Verdict::Hold : Verdict::Run;
        case Entry::Close:
        case Entry::Request:
            return WaitState::box() || (handler && WaitState::nestedLoop()) ? Verdict::Hold
                                                                            : Verdict::Run;
        case Entry::ShowWindow:
            return QApplication::activeModalWidget() != nullptr ? Verdict::Refuse : Verdict::Run;
        case Entry::ViewUpdates:
            return QApplication::activeModalWidget() != nullptr || handler ? Verdict::Refuse
                                                                           : Verdict::Run;
        case Entry::Exit:
            return Verdict::Run;
    }
    // Reached only by a value that is no enumerator, since each case above returns.
    return Verdict::Refuse;
}

Verdict dispatch(Entry entry, QObject* context, std::function<void()> steps,
                 const std::function<void()>& refused) {
    const Verdict now = verdict(entry);
    switch (now) {
        case Verdict::Run:
            steps();
            break;
        case Verdict::Hold:
            // The closure keeps its own copy of refused, because the caller's reference may be
            // dead when the held steps come round. The caller gets Hold back; the later verdict is
            // not reported to it.
            HandlerScope::whenHandlersEnd(
                context != nullptr ? context : QCoreApplication::instance(),
                [entry, context, steps = std::move(steps), refused] {
                    dispatch(entry, context, steps, refused);
                });
            break;
        case Verdict::Refuse:
            if (entry == Entry::ShowWindow) {
                // Not null here: verdict() refuses ShowWindow only while a modal widget is active,
                // and nothing has run in between.
                QWidget* box = QApplication::activeModalWidget();
                box->raise();
                box->activateWindow();
            }
            if (refused) {
                refused();
            }
            break;
    }
    return now;
}

bool handlerRunning() {
    return WaitState::handler();
}

}  // namespace platform::forms
