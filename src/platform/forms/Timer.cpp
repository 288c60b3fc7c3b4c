#include "platform/forms/Timer.h"

#include "platform/forms/ModalScope.h"

namespace platform::forms {

Timer::Timer(QObject* parent) : QObject(parent), m_timer(this) {
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!ModalScope::active()) {
            emit tick();
        }
    });
}

void Timer::setInterval(int milliseconds) {
    m_interval = milliseconds;
    if (milliseconds <= 0) {
        m_timer.stop();
        return;
    }
    // Short intervals keep to the millisecond; long ones may be coalesced with other wake-ups.
    m_timer.setTimerType(milliseconds < 1000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timer.start(milliseconds);
}

void Timer::stop() {
    m_interval = 0;
    m_timer.stop();
}

}  // namespace platform::forms
