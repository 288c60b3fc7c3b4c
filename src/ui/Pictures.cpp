#include "ui/Pictures.h"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QtEndian>
#include <optional>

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

// The drawing at a size in device pixels, through Qt's SVG image plugin, so that an ordinary
// screen, which shows the bitmaps, never loads it; the bitmap stretched where it is missing.
QPixmap drawn(const Picture& picture, const QSize& pixels) {
    QImageReader reader(picture.drawing, "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(pixels);
    const QImage image = reader.read();
    if (image.isNull()) {
        return bitmapOf(picture).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(image);
}

// An icon that draws its picture afresh at each size asked for.
class PictureIconEngine : public QIconEngine {
public:
    explicit PictureIconEngine(Picture picture) : m_picture(std::move(picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal density = painter->device()->devicePixelRatioF();
        painter->drawPixmap(rect, pixmap(rect.size() * density, mode, state));
    }
    // The size is in device pixels: the icon marks the density on what it is given.
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return size == bitmap().size() ? bitmap() : drawn(m_picture, size);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal /*scale*/) override {
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        return {bitmap().size()};
    }
    QIconEngine* clone() const override { return new PictureIconEngine(*this); }

private:
    // Read when the icon is first shown: an icon that is set but never shown reads nothing.
    const QPixmap& bitmap() {
        if (m_bitmap.isNull()) {
            m_bitmap = bitmapOf(m_picture);
        }
        return m_bitmap;
    }

    Picture m_picture;
    QPixmap m_bitmap;
};

}  // namespace

// The plain forms of a bitmap file, taken from its bytes: 24-bit colour, or 32-bit with the
// alpha channel in the usual masks, bottom row first unless the height is negative.
std::optional<QImage> plainBitmap(const QByteArray& file) {
    constexpr qsizetype kFileHeader = 14;
    constexpr qsizetype kInfoHeader = 40;
    if (file.size() < kFileHeader + kInfoHeader || !file.startsWith("BM")) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    const auto u16 = [bytes](qsizetype at) { return qFromLittleEndian<quint16>(bytes + at); };
    const auto u32 = [bytes](qsizetype at) { return qFromLittleEndian<quint32>(bytes + at); };
    const auto s32 = [bytes](qsizetype at) { return qFromLittleEndian<qint32>(bytes + at); };
    const qsizetype pixels = u32(10);
    const qsizetype header = u32(kFileHeader);
    const int width = s32(18);
    const int rows = s32(22);
    const int depth = u16(28);
    const quint32 compression = u32(30);
    constexpr quint32 kRgb = 0;
    constexpr quint32 kBitFields = 3;
    const bool plainColour = depth == 24 && compression == kRgb;
    // Red, green, blue and alpha masks, as the 32-bit form with a V4 or later header gives them.
    const bool plainAlpha = depth == 32 && compression == kBitFields && header >= 108 &&
                            u32(54) == 0x00ff0000 && u32(58) == 0x0000ff00 &&
                            u32(62) == 0x000000ff && u32(66) == 0xff000000;
    const int height = rows < 0 ? -rows : rows;
    const qsizetype stride = (qsizetype(width) * depth / 8 + 3) / 4 * 4;
    if ((!plainColour && !plainAlpha) || width <= 0 || height <= 0 || u16(26) != 1 ||
        pixels < kFileHeader + header || pixels + stride * height > file.size()) {
        return std::nullopt;
    }
    const QImage rowsAsStored(bytes + pixels, width, height, stride,
                              plainColour ? QImage::Format_BGR888 : QImage::Format_ARGB32);
    // The copy owns its pixels; the file's bytes go with the caller.
    return rows < 0 ? rowsAsStored.copy() : rowsAsStored.mirrored();
}

// The program's own bitmaps are read from their bytes where they are in a plain form, so that
// no image reader looks through every image plugin at start-up; any other form goes to the
// reader for its format.
QPixmap bitmapOf(const Picture& picture) {
    QFile file(picture.bitmap);
    if (file.open(QIODevice::ReadOnly)) {
        if (const std::optional<QImage> image = plainBitmap(file.readAll())) {
            return QPixmap::fromImage(*image);
        }
    }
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
