#include "platform/forms/HandlerScope.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/forms/Timer.h"

namespace platform::forms {

namespace {

// Input that reached a window while a handler let the windows repaint: the window system keeps
// its own back, this holds what was posted or sent, to give it out in order afterwards.
class HeldInput : public QObject {
public:
    void release() {
        for (auto& [receiver, event] : std::exchange(m_held, {})) {
            if (receiver) {
                QCoreApplication::postEvent(receiver, event.release());
            }
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!event->isInputEvent()) {
            return false;
        }
        m_held.emplace_back(receiver, event->clone());
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

HeldInput& heldInput() {
    static HeldInput held;
    return held;
}

bool s_repaintedInHandler = false;

void releaseHeldInput() {
    if (std::exchange(s_repaintedInHandler, false)) {
        heldInput().release();
        // The window system's input kept back waits for a wake-up of the event loop.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            dispatcher->wakeUp();
        }
    }
}

}  // namespace

HandlerScope::HandlerScope() {
    ++s_depth;
}

HandlerScope::~HandlerScope() {
    if (--s_depth != 0) {
        return;
    }
    Timer::handlersEnded();
    releaseHeldInput();
}

void HandlerScope::letWindowsRepaint(QEventLoop& loop) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    s_repaintedInHandler = true;
    ++s_repainting;
    application->installEventFilter(&heldInput());
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    application->removeEventFilter(&heldInput());
    --s_repainting;
    if (!active()) {
        releaseHeldInput();  // no handler to wait for
    }
}

}  // namespace platform::forms
