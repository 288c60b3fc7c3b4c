#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace platform::forms {

// Window and control places are kept in twips, 1440 to the inch: 15 to a pixel at 96 dpi with
// the font these windows were laid out for. As on the platform they come from, a larger desktop
// font means more pixels per twip, so the windows grow with it and keep their layout.
double pixelsPerTwip();

// The same, for a desktop of the given logical DPI and font size in points.
double pixelsPerTwip(double logicalDpi, double fontPointSize);

int twips(int value);
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);

// Where a window of the given outer size stands centred on a screen: top, then left.
QPoint centredPlace(const QSize& screen, const QSize& outer);

// Places a window in the middle of its screen by its outer size.
void centreOnScreen(QWidget& window);

}  // namespace platform::forms
