#pragma once

#include <QIcon>
#include <QPixmap>

namespace ui {

// A picture kept as a BMP resource, read without probing other formats.
QPixmap bitmapResource(const QString& resource);

// The program's banner, 390 x 34 pixels in 24-bit colour, shown by the main and about windows.
QPixmap bannerPicture();

// The program's icon, borne by the main, help and about windows and by the program itself.
QIcon programIcon();

}  // namespace ui
