#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace platform::forms {

// Window and control places are kept in twips: 1440 to the inch, 15 to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

constexpr int twips(int value) {
    return (value + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

constexpr QSize twipsSize(int width, int height) {
    return QSize(twips(width), twips(height));
}

// Where a window of the given outer size stands centred on a screen: top, then left.
QPoint centredPlace(const QSize& screen, const QSize& outer);

// Places a window in the middle of its screen by its outer size.
void centreOnScreen(QWidget& window);

}  // namespace platform::forms
