#include "ui/main/Pictures.h"

#include <QImageReader>

namespace ui {

// Read as the format it is in, so that the reader does not load every image plugin to probe
// the file at start-up.
QPixmap bmpPicture(const QString& resource) {
    QImageReader reader(resource, "BMP");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap bannerPicture() {
    return bmpPicture(QStringLiteral(":/images/banner.bmp"));
}

QIcon programIcon() {
    return QIcon(bmpPicture(QStringLiteral(":/images/icon.bmp")));
}

}  // namespace ui
