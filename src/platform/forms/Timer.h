#pragma once

#include <QObject>
#include <QTimer>

namespace platform::forms {

// A window's timer: it ticks every interval while its window is loaded, shown, hidden or
// minimised. An interval of 0 stops it.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    void setInterval(int milliseconds);
    int interval() const { return m_interval; }
    bool isTicking() const { return m_timer.isActive(); }
    void stop();

signals:
    void tick();

private:
    QTimer m_timer;
    int m_interval = 0;
};

}  // namespace platform::forms
