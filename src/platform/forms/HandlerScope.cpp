#include "platform/forms/HandlerScope.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <memory>
#include <utility>
#include <vector>

#include "platform/forms/Timer.h"

namespace platform::forms {

namespace {

// Input that reached a window during a handler's nested event loop: the window system keeps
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

bool s_nestedLoopInHandler = false;

// Steps asked for while a handler ran, with what they belong to.
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& stepsAfterHandlers() {
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> steps;
    return steps;
}

// Objects to let go once the handlers have ended.
std::vector<QPointer<QObject>>& deletesAfterHandlers() {
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

void runStepsAfterHandlers() {
    // From the event loop: the handler that asked has returned all the way by then.
    for (auto& [context, steps] : std::exchange(stepsAfterHandlers(), {})) {
        if (context) {
            QMetaObject::invokeMethod(context, std::move(steps), Qt::QueuedConnection);
        }
    }
}

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

void releaseHeldInput() {
    if (std::exchange(s_nestedLoopInHandler, false)) {
        heldInput().release();
        // The window system's input kept back waits for a wake-up of the event loop.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            dispatcher->wakeUp();
        }
    }
}

}  // namespace

HandlerScope::HandlerScope() : m_enclosingLoopLevel(s_loopLevel) {
    ++s_depth;
    s_loopLevel = loopLevel();
}

HandlerScope::~HandlerScope() {
    s_loopLevel = m_enclosingLoopLevel;
    if (--s_depth != 0) {
        return;
    }
    Timer::handlersEnded();
    releaseHeldInput();
    for (const QPointer<QObject>& object : std::exchange(deletesAfterHandlers(), {})) {
        if (object) {
            object->deleteLater();
        }
    }
    runStepsAfterHandlers();
}

bool HandlerScope::isWaitingForBox() {
    // A handler's own nested event loop is one level deeper too, and is no box.
    return active() && loopLevel() > s_loopLevel + s_nestedLoops;
}

void HandlerScope::whenHandlersEnd(QObject* context, std::function<void()> steps) {
    if (!active()) {
        steps();
        return;
    }
    stepsAfterHandlers().emplace_back(context, std::move(steps));
}

void HandlerScope::deleteLaterWhenHandlersEnd(QObject* object) {
    if (!active()) {
        object->deleteLater();
        return;
    }
    deletesAfterHandlers().emplace_back(object);
}

void HandlerScope::execNestedLoop(QEventLoop& loop) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    s_nestedLoopInHandler = true;
    ++s_nestedLoops;
    application->installEventFilter(&heldInput());
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    application->removeEventFilter(&heldInput());
    --s_nestedLoops;
    if (!active()) {
        releaseHeldInput();  // no handler to wait for
    }
}

}  // namespace platform::forms
