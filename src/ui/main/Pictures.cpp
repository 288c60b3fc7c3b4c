#include "ui/main/Pictures.h"

#include <QImageReader>

namespace ui {

// Read as the format it is in, so that the reader does not load every image plugin to probe
// the file at start-up.
QPixmap bitmapResource(const QString& resource) {
    QImageReader reader(resource, "BMP");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap bannerPicture() {
    return bitmapResource(QStringLiteral(":/images/banner.bmp"));
}

QIcon programIcon() {
    return QIcon(bitmapResource(QStringLiteral(":/images/icon.bmp")));
}

}  // namespace ui
