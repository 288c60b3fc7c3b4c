#pragma once

#include <QObject>
#include <QTimer>

namespace platform::forms {

// A window's timer: it ticks every interval while its window is loaded, shown, hidden or
// minimised. An interval of 0 stops it. A tick that would fall inside a running handler's
// modal box is skipped; one that falls in a long handler's own nested event loop comes
// once, when the handlers have ended.
//
// An interval of 1 ms means "as often as possible". A window's state changes only in its
// handlers, so such a timer ticks once when it starts and once after each other handler of its
// window (the window calls rearm()), instead of waking the processor a thousand times a second
// to find nothing changed.
class Timer : public QObject {
    Q_OBJECT
public:
    static constexpr int kAsSoonAsPossibleMs = 1;

    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int milliseconds);
    int interval() const { return m_interval; }
    bool isTicking() const { return m_interval > 0; }
    bool isAsSoonAsPossible() const { return isTicking() && m_interval <= kAsSoonAsPossibleMs; }
    void stop();

    // For an as-soon-as-possible timer: one more tick once the running handlers have ended.
    void rearm();

    // Gives the ticks that fell while a handler ran to the timers that owe one; called when the
    // outermost handler ends.
    static void handlersEnded();

signals:
    void tick();

private:
    void timedOut();
    void payOwedTick();

    QTimer m_timer;
    int m_interval = 0;
    bool m_owesTick = false;
    bool m_owedTickDue = false;
};

}  // namespace platform::forms
