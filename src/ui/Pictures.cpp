#include "ui/Pictures.h"

#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace ui {

namespace pictures {
const Picture banner{QStringLiteral(":/images/banner.bmp"), QStringLiteral(":/images/banner.svg")};
const Picture program{QStringLiteral(":/images/icon.bmp"), QStringLiteral(":/images/icon.svg")};
const Picture allLinks{QStringLiteral(":/images/viewers/all_link.bmp"),
                       QStringLiteral(":/images/viewers/all_link.svg")};
const Picture updates{QStringLiteral(":/images/viewers/updates.bmp"),
                      QStringLiteral(":/images/viewers/updates.svg")};
const Picture config{QStringLiteral(":/images/config.bmp"), QStringLiteral(":/images/config.svg")};
}  // namespace pictures

namespace {

// The drawing at a size in device pixels.
QPixmap drawn(const Picture& picture, const QSize& pixels) {
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(picture.drawing);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

class PictureIconEngine : public QIconEngine {
public:
    explicit PictureIconEngine(Picture picture)
        : m_picture(std::move(picture)), m_bitmap(bitmapOf(m_picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal density = painter->device()->devicePixelRatioF();
        painter->drawPixmap(rect, pixmap(rect.size() * density, mode, state));
    }
    // The size is in device pixels: the icon marks the density on what it is given.
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return size == m_bitmap.size() ? m_bitmap : drawn(m_picture, size);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal /*scale*/) override {
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return {m_bitmap.size()};
    }
    QIconEngine* clone() const override { return new PictureIconEngine(*this); }

private:
    Picture m_picture;
    QPixmap m_bitmap;
};

}  // namespace

// Read as the format it is in, so that the reader does not load every image plugin to probe
// the file at start-up.
QPixmap bitmapOf(const Picture& picture) {
    QImageReader reader(picture.bitmap, "BMP");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon iconOf(const Picture& picture) {
    return QIcon(new PictureIconEngine(picture));
}

void showStretched(QLabel& label, const Picture& picture) {
    label.setScaledContents(true);
    const qreal density = label.devicePixelRatioF();
    // An ordinary screen shows the bitmap itself, stretched; a denser one the drawing at its size.
    if (density <= 1) {
        label.setPixmap(bitmapOf(picture));
        return;
    }
    QPixmap pixmap = drawn(picture, label.size() * density);
    pixmap.setDevicePixelRatio(density);
    label.setPixmap(pixmap);
}

QPixmap bannerPicture() {
    return bitmapOf(pictures::banner);
}

QIcon programIcon() {
    return iconOf(pictures::program);
}

}  // namespace ui
