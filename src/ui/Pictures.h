#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <optional>

class QLabel;

namespace ui {

// A picture of the program: the bitmap a window shows on an ordinary screen, and the drawing
// it was made from, which a denser screen is drawn from so that it stays sharp.
struct Picture {
    QString bitmap;
    QString drawing;
};

namespace pictures {
// The banner, 390 x 34 pixels in 24-bit colour, shown by the main and about windows.
extern const Picture banner;
// The program's icon, borne by the main, Link Menu, help and about windows and the program.
extern const Picture program;
extern const Picture allLinks;
extern const Picture updates;
extern const Picture config;
}  // namespace pictures

// The picture's bitmap, read as the format it is in.
QPixmap bitmapOf(const Picture& picture);
// A bitmap file in one of the plain forms the program's pictures take, or nothing for any other.
std::optional<QImage> plainBitmap(const QByteArray& file);

// An icon that gives the bitmap where it fits and draws the picture afresh at any other size
// or density.
QIcon iconOf(const Picture& picture);

// Shows the picture stretched to the label's size, at the density of the label's screen.
void showStretched(QLabel& label, const Picture& picture);

// The banner's bitmap and the program's icon, as most windows use them.
QPixmap bannerPicture();
QIcon programIcon();

}  // namespace ui
