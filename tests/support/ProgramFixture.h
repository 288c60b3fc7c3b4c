#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/Timer.h"
#include "support/FakeSystem.h"
#include "support/StoreFixture.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"

namespace testsupport {

// The program's real windows on a temporary store, with the fake system: a test shows a window
// as the program would and finds its controls by name.
struct ProgramFixture {
    ProgramFixture() { ui::defineWindows(windows, store.db(), system); }

    platform::forms::Form* show(const QString& name) { return windows.show(name); }
    platform::forms::Form* loaded(const QString& name) const { return windows.loaded(name); }

    // A control of a loaded window, by its name.
    template <typename Control>
    Control* control(const QString& window, const QString& name) const {
        platform::forms::Form* form = windows.loaded(window);
        return form != nullptr ? form->findChild<Control*>(name) : nullptr;
    }

    // One tick of a window's timer, as its window would get it.
    void tick(const QString& window, const QString& timer, int times = 1) const {
        for (int i = 0; i < times; ++i) {
            emit control<platform::forms::Timer>(window, timer)->tick();
        }
    }

    // Lets the windows that were unloaded go, as the event loop would.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    StoreFixture store;
    FakeSystem system;
    platform::forms::FormRegistry windows{ui::windows::main};
};

// Where a window of the client size stands, centred by its outer size on the headless screen,
// whose frame adds two pixels on each side.
inline QRect centredFrame(const QSize& client) {
    const QSize outer = client + QSize(4, 4);
    return QRect(platform::forms::centredPlace(QGuiApplication::primaryScreen()->size(), outer),
                 outer);
}

}  // namespace testsupport
