#include "platform/forms/Geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::forms {

QPoint centredPlace(const QSize& screen, const QSize& outer) {
    const int top = screen.height() / 2 - outer.height() / 2;
    const int left = screen.width() / 2 - outer.width() / 2;
    return QPoint(left, top);
}

void centreOnScreen(QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // frameGeometry() is the outer size once the window has a frame, the client size before.
    const QPoint place = centredPlace(area.size(), window.frameGeometry().size());
    window.move(area.topLeft() + place);
}

}  // namespace platform::forms
