#include "platform/forms/Timer.h"

#include <QList>

#include "platform/forms/Dispatcher.h"

namespace platform::forms {

namespace {

// The timers that owe a tick that fell inside a handler.
QList<Timer*>& owingTimers() {
    static QList<Timer*> timers;
    return timers;
}

}  // namespace

Timer::Timer(QObject* parent) : QObject(parent), m_timer(this) {
    connect(&m_timer, &QTimer::timeout, this, &Timer::timedOut);
}

Timer::~Timer() {
    owingTimers().removeAll(this);
}

void Timer::setInterval(int milliseconds) {
    stop();
    if (milliseconds <= 0) {
        return;
    }
    m_interval = milliseconds;
    if (isAsSoonAsPossible()) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        m_timer.start(0);
        return;
    }
    // Short intervals keep to the millisecond; long ones may be coalesced with other wake-ups.
    m_timer.setSingleShot(false);
    m_timer.setTimerType(milliseconds < 1000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timer.start(milliseconds);
}

void Timer::stop() {
    m_interval = 0;
    m_owesTick = false;
    m_owedTickDue = false;
    owingTimers().removeAll(this);
    m_timer.stop();
}

void Timer::rearm() {
    if (isAsSoonAsPossible() && !m_timer.isActive()) {
        m_timer.start(0);
    }
}

void Timer::timedOut() {
    // Inside a modal box a periodic tick is skipped; during a long handler's own nested event
    // loop it is owed, as the quick timer's always is.
    switch (verdict(isAsSoonAsPossible() ? Entry::QuickTick : Entry::Tick)) {
        case Verdict::Run:
            emit tick();
            break;
        case Verdict::Hold:
            if (!m_owesTick) {
                m_owesTick = true;
                owingTimers().append(this);
            }
            break;
        case Verdict::Refuse:
            break;
    }
}

void Timer::handlersEnded() {
    const QList<Timer*> owing = std::exchange(owingTimers(), {});
    for (Timer* timer : owing) {
        timer->m_owesTick = false;
        if (timer->isAsSoonAsPossible()) {
            timer->rearm();
            continue;
        }
        // The owed tick comes from the event loop, and the next one a whole interval after it.
        timer->m_timer.start(timer->m_interval);
        timer->m_owedTickDue = true;
        QMetaObject::invokeMethod(timer, &Timer::payOwedTick, Qt::QueuedConnection);
    }
}

void Timer::payOwedTick() {
    if (std::exchange(m_owedTickDue, false)) {
        timedOut();
    }
}

}  // namespace platform::forms
