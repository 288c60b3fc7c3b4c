/*
 * Compares the program's plain bitmap reading with Qt's own BMP reader, checks which inputs it
 * declines, and checks when an icon turns from its bitmap to its drawing. The bytes come from the
 * program's resources or are built by smallBitmap, and argb brings two images to one pixel format
 * before they are compared. Qt Test runs the slots in the order they are declared, and the
 * libraries loaded into the process are state that all of them share, so the test that looks at
 * those libraries must stay first.
 */
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

#include "ui/Pictures.h"

// The program's bitmaps are read from their bytes, without the image reader's plugins.
class TestPictures : public QObject {
    Q_OBJECT
private slots:
    // First: it looks at what the process loaded, which the image reader's plugins add to.
    void drawingsAreReadOnlyAtOtherSizes();
    void bitmapsReadAsTheImageReaderReadsThem_data();
    void bitmapsReadAsTheImageReaderReadsThem();
    void otherFormsAreLeftToTheReader_data();
    void otherFormsAreLeftToTheReader();
    void drawingThatCannotBeReadGivesTheBitmap();
};

namespace {

// A 24-bit bitmap of 2 x 2 pixels, red and green above blue and white, with the header's
// fields as given; its rows are stored bottom first unless the height is negative.
QByteArray smallBitmap(qint32 height = 2, quint16 depth = 24, quint32 compression = 0,
                       qsizetype cut = 0) {
    // The length is given because the bytes hold zeros, which would end a C string early. Two
    // pixels take 6 bytes, and a bitmap's rows are filled up to a multiple of four, hence 8.
    const QByteArray bottom("\xff\x00\x00\xff\xff\xff\x00\x00", 8);  // blue, white, padding
    const QByteArray top("\x00\x00\xff\x00\xff\x00\x00\x00", 8);     // red, green, padding
    const QByteArray pixels = height < 0 ? top + bottom : bottom + top;
    QByteArray file(54, '\0');
    auto* bytes = reinterpret_cast<uchar*>(file.data());
    file[0] = 'B';
    file[1] = 'M';
    // The size field is set before the cut: it says 54 + 16 = 70, so a file chopped by one byte
    // still claims 70 but holds 69.
    qToLittleEndian<quint32>(static_cast<quint32>(54 + pixels.size()), bytes + 2);
    qToLittleEndian<quint32>(54, bytes + 10);
    qToLittleEndian<quint32>(40, bytes + 14);
    qToLittleEndian<qint32>(2, bytes + 18);
    qToLittleEndian<qint32>(height, bytes + 22);
    qToLittleEndian<quint16>(1, bytes + 26);
    // Depth and compression change the header alone; the 16 pixel bytes stay as they are. A 2 x 2
    // picture of 32 bits needs exactly those 16, so that case cannot be declined for lack of
    // pixels.
    qToLittleEndian<quint16>(depth, bytes + 28);
    qToLittleEndian<quint32>(compression, bytes + 30);
    return (file + pixels).chopped(cut);
}

// Two QImages of different formats do not compare as equal even when they show the same colours,
// so both sides go through this first.
QImage argb(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

void TestPictures::bitmapsReadAsTheImageReaderReadsThem_data() {
    QTest::addColumn<QString>("bitmap");
    QTest::newRow("banner, 24-bit") << ui::pictures::banner.bitmap;
    QTest::newRow("icon, 32-bit with alpha") << ui::pictures::program.bitmap;
    QTest::newRow("All Links") << ui::pictures::allLinks.bitmap;
    QTest::newRow("Updates") << ui::pictures::updates.bitmap;
    QTest::newRow("settings") << ui::pictures::config.bitmap;
    QTest::newRow("bottom row first") << QStringLiteral("small");
    QTest::newRow("top row first") << QStringLiteral("small top first");
}

void TestPictures::bitmapsReadAsTheImageReaderReadsThem() {
    QFETCH(QString, bitmap);
    QByteArray file;
    if (bitmap.startsWith(QLatin1String("small"))) {
        // The ending of the row's text picks the row order: "small top first" gives a height of
        // -2, plain "small" gives 2.
        file = smallBitmap(bitmap.endsWith(QLatin1String("first")) ? -2 : 2);
    } else {
        QFile resource(bitmap);
        QVERIFY(resource.open(QIODevice::ReadOnly));
        file = resource.readAll();
    }
    const std::optional<QImage> plain = ui::plainBitmap(file);
    QVERIFY(plain.has_value());
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "BMP");
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(argb(*plain), argb(read));
    if (bitmap.startsWith(QLatin1String("small"))) {
        // These corners tie the result to known colours as well as to the other reader. Read
        // upside down, the picture would have blue at (0, 0) and green at (1, 1).
        QCOMPARE(plain->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(plain->pixelColor(1, 1), QColor(Qt::white));
    }
}

void TestPictures::otherFormsAreLeftToTheReader_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a bitmap") << QByteArray("GIF89a").leftJustified(80, '\0');
    QTest::newRow("header cut short") << smallBitmap().left(30);
    QTest::newRow("pixels cut short") << smallBitmap(2, 24, 0, 1);
    QTest::newRow("16-bit colour") << smallBitmap(2, 16);
    QTest::newRow("run-length packed") << smallBitmap(2, 24, 1);
    QTest::newRow("32-bit without its masks") << smallBitmap(2, 32, 3);
    QTest::newRow("no rows") << smallBitmap(0);
}

void TestPictures::otherFormsAreLeftToTheReader() {
    QFETCH(QByteArray, file);
    QVERIFY(!ui::plainBitmap(file).has_value());
}

void TestPictures::drawingsAreReadOnlyAtOtherSizes() {
#ifdef Q_OS_LINUX
    const auto drawingsLibraryLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Svg");
    };
    // What an ordinary screen shows: the bitmaps, at their own size.
    const QIcon icon = ui::programIcon();
    const QSize bitmapSize = ui::bitmapOf(ui::pictures::program).size();
    QCOMPARE(icon.availableSizes(), QList<QSize>{bitmapSize});
    QCOMPARE(argb(icon.pixmap(bitmapSize).toImage()),
             argb(ui::bitmapOf(ui::pictures::program).toImage()));
    QVERIFY(!ui::bannerPicture().isNull());
    QVERIFY2(!drawingsLibraryLoaded(), "Qt Svg was loaded for the bitmaps");
    // At another size the drawing is drawn, not the bitmap stretched: its corners stay clear.
    const QImage big = icon.pixmap(bitmapSize * 3).toImage();
    QCOMPARE(big.size(), bitmapSize * 3);
    QCOMPARE(qAlpha(big.pixel(0, 0)), 0);
    QVERIFY(qAlpha(big.pixel(big.width() / 2, big.height() / 2)) > 0);
    // This also backs up the earlier check: the lookup gives false when the maps file cannot be
    // opened, so it has to be seen giving true once.
    QVERIFY(drawingsLibraryLoaded());
#else
    QSKIP("the loaded libraries are read from Linux's /proc");
#endif
}

void TestPictures::drawingThatCannotBeReadGivesTheBitmap() {
    const ui::Picture lost{ui::pictures::program.bitmap, QStringLiteral(":/images/missing.svg")};
    const QSize bitmapSize = ui::bitmapOf(lost).size();
    const QImage big = ui::iconOf(lost).pixmap(bitmapSize * 2).toImage();
    QCOMPARE(big.size(), bitmapSize * 2);
    // The bitmap stretched, not an empty picture.
    QCOMPARE(argb(big),
             argb(ui::bitmapOf(lost)
                      .scaled(bitmapSize * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .toImage()));
    QVERIFY(qAlpha(big.pixel(big.width() / 2, big.height() / 2)) > 0);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
