#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace testsupport {

// Asks a window to repaint every few milliseconds, as a window moved across it would, and
// counts the paints that came.
class RepaintWatcher : public QObject {
public:
    explicit RepaintWatcher(QWidget* window) : m_window(window) {
        window->installEventFilter(this);
        connect(&m_asking, &QTimer::timeout, window, [window] { window->update(); });
        m_asking.start(5);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }

private:
    QWidget* m_window;
    QTimer m_asking;
};

}  // namespace testsupport
