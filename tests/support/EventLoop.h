#pragma once

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace testsupport {

// Runs the event loop until it goes idle: until a look finds no posted event, no input, no
// socket ready and no timer due. What the events before then would have set off has happened:
// a test that something did not happen can fail. A timer due later is not waited for.
inline void untilIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
}

// Waits until the presses through the accessibility bus on the window's buttons are taken: such
// a press shows its button pressed for a moment before it sends the click. Then runs the event
// loop until it goes idle, so that whatever the click set off has happened.
inline bool pressesTaken(const QWidget* window, int withinMs = 5000) {
    const auto anyDown = [window] {
        const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
        return std::any_of(buttons.begin(), buttons.end(),
                           [](const QAbstractButton* button) { return button->isDown(); });
    };
    const bool taken = QTest::qWaitFor([&] { return !anyDown(); }, withinMs);
    untilIdle();
    return taken;
}

}  // namespace testsupport
