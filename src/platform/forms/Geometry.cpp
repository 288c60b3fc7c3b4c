#include "platform/forms/Geometry.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform::forms {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kStandardDpi = 96.0;
// The font size the places were made for, the old system font's; Qt's own default is 9 points.
constexpr double kLayoutPointSize = 8.0;

}  // namespace

double pixelsPerTwip(double logicalDpi, double fontPointSize) {
    // A smaller font leaves the windows at their made size, so that no picture shrinks.
    const double fontScale = std::max(1.0, fontPointSize / kLayoutPointSize);
    return logicalDpi / kTwipsPerInch * fontScale;
}

double pixelsPerTwip() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : kStandardDpi;
    const QFont font = QGuiApplication::font();
    // A font given in pixels has no point size of its own; QFontInfo gives the one it draws at.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    return pixelsPerTwip(dpi, points > 0 ? points : kLayoutPointSize);
}

int twips(int value) {
    return static_cast<int>(std::lround(value * pixelsPerTwip()));
}

QRect twipsRect(int left, int top, int width, int height) {
    const double scale = pixelsPerTwip();
    const auto pixels = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

QSize twipsSize(int width, int height) {
    return QSize(twips(width), twips(height));
}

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
