#include "ui/main/Pictures.h"

#include <QImageReader>

namespace ui {

namespace {

// Read as the format it is in, so that the reader does not load every image plugin to probe
// the file at start-up.
QPixmap picture(const QString& resource) {
    QImageReader reader(resource, "BMP");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace

QPixmap bannerPicture() {
    return picture(QStringLiteral(":/images/banner.bmp"));
}

QIcon programIcon() {
    return QIcon(picture(QStringLiteral(":/images/icon.bmp")));
}

}  // namespace ui
