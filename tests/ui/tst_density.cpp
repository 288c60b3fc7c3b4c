/*
 * Opens the program's windows in a process scaled by 2 and checks that they keep their sizes in
 * scaled units while their pictures carry twice the pixels each way. main sets the scale before Qt
 * starts, so it holds for the whole run. The two window tests take their rows from a _data partner
 * and open each row's window in a new ProgramFixture; the icon test opens no window and asks the
 * pictures for pixmaps directly.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "support/ProgramFixture.h"
#include "ui/Pictures.h"

using platform::forms::twipsRect;
using testsupport::ProgramFixture;

// The windows on a screen of twice the density, as a desktop scaled to 2 gives them.
class TestDensity : public QObject {
    Q_OBJECT
private slots:
    void windowsKeepTheirLayout_data();
    void windowsKeepTheirLayout();
    void picturesAreDrawnAtTheScreensDensity_data();
    void picturesAreDrawnAtTheScreensDensity();
    void iconsAreDrawnAtTheScreensDensity();
};

// The values of a row must be streamed in the order and with the exact types of the four columns,
// because QFETCH finds a column by its name and checks its type. The place is relative to the
// button's parent.
void TestDensity::windowsKeepTheirLayout_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QSize>("client");
    QTest::newRow("main") << "main"
                          << "Command12" << twipsRect(3480, 1680, 1455, 375)
                          << platform::forms::twipsSize(5055, 2370);
    QTest::newRow("all_link") << "all_link"
                              << "Command4" << twipsRect(3960, 2640, 1095, 375)
                              << platform::forms::twipsSize(5175, 3135);
    QTest::newRow("updates") << "updates"
                             << "Command3" << twipsRect(5160, 2040, 1215, 375)
                             << platform::forms::twipsSize(6495, 2535);
    QTest::newRow("L_Menu") << "L_Menu"
                            << "Command7" << twipsRect(3720, 3840, 1215, 375)
                            << platform::forms::twipsSize(5175, 4335);
    QTest::newRow("config") << "config"
                            << "Command2" << twipsRect(1560, 2040, 1335, 375)
                            << platform::forms::twipsSize(3135, 3270);
    QTest::newRow("more_options") << "more_options"
                                  << "back" << twipsRect(4320, 3990, 1335, 375)
                                  << platform::forms::twipsSize(5775, 4485);
    QTest::newRow("link_health") << "link_health"
                                 << "back" << twipsRect(6480, 5010, 1335, 375)
                                 << platform::forms::twipsSize(7935, 5505);
    QTest::newRow("help") << "help"
                          << "Command12" << twipsRect(3720, 960, 1215, 375)
                          << platform::forms::twipsSize(5040, 5040);
    QTest::newRow("about") << "about"
                           << "Command1" << twipsRect(4920, 1800, 1095, 375)
                           << platform::forms::twipsSize(6150, 4215);
}

void TestDensity::windowsKeepTheirLayout() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, place);
    QFETCH(QSize, client);
    ProgramFixture program;
    platform::forms::Form* form = program.show(window);
    // Checked first, because at a ratio of 1 the sizes below could match too and would say nothing
    // about density.
    QCOMPARE(form->devicePixelRatioF(), 2.0);
    QCOMPARE(form->size(), client);  // in pixels of the desktop's scale: twice as many on screen
    auto* button = form->findChild<QPushButton*>(control);
    QVERIFY(button != nullptr);
    QCOMPARE(button->geometry(), place);
    // The text's advance and the button's width are both in scaled units. More than 4 units must
    // stay free: a button 97 wide needs a caption narrower than 93.
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 4);
}

void TestDensity::picturesAreDrawnAtTheScreensDensity_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::newRow("main's banner") << "main"
                                   << "Image1";
    QTest::newRow("about's banner") << "about"
                                    << "Image1";
    QTest::newRow("about's icon") << "about"
                                  << "picIcon";
}

void TestDensity::picturesAreDrawnAtTheScreensDensity() {
    QFETCH(QString, window);
    QFETCH(QString, label);
    ProgramFixture program;
    program.show(window);
    auto* picture = program.control<QLabel>(window, label);
    QVERIFY(picture != nullptr);
    // Drawn for every pixel of the screen, not a bitmap blown up.
    QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
    // The label's size is in scaled units and the pixmap's in device pixels, so a label of 393 by
    // 34 needs a pixmap of 786 by 68.
    QCOMPARE(picture->pixmap().size(), picture->size() * 2);
    QVERIFY(!picture->pixmap().toImage().isNull());
}

void TestDensity::iconsAreDrawnAtTheScreensDensity() {
    for (const ui::Picture* picture : {&ui::pictures::program, &ui::pictures::allLinks,
                                       &ui::pictures::updates, &ui::pictures::config}) {
        const QIcon icon = ui::iconOf(*picture);
        // 64 units at a ratio of 2 make 128 device pixels. The pixel positions below count device
        // pixels, so (64, 64) is the middle.
        const QPixmap big = icon.pixmap(QSize(64, 64), 2.0);
        QCOMPARE(big.size(), QSize(128, 128));
        // The drawing's corners are clear and its middle is painted, as at the bitmap's size.
        const QImage image = big.toImage();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(qAlpha(image.pixel(64, 64)) > 0);
    }
}

int main(int argc, char* argv[]) {
    // Qt reads this variable while the application object is built, so it must be set before the
    // next line. QTEST_MAIN would leave no place for it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TestDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_density.moc"
