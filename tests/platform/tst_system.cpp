/*
 * Checks the clock, file facts, date texts, message boxes and beeps against real files, real modal
 * boxes and a real beep queue, while the pure text functions get fixed dates and locales. A modal
 * box holds its caller, so the button press is scheduled first and runs inside the box's own event
 * loop, leaving what it saw in a BoxAnswer. QTest runs the slots in the order declared, and the
 * sound library test has to come before the others that beep, since a loaded library can stay in
 * the process.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdio>

#include "platform/Error.h"
#include "platform/desktop/BeepPlayer.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/Timer.h"
#include "platform/system/DateTimeText.h"
#include "platform/system/FileFacts.h"

using platform::DesktopSystem;

namespace {

// Answers the next modal box once it is up, and notes what it showed.
struct BoxAnswer {
    // Differs from the icon the tests expect, so a box that never came up can't pass for one that
    // was seen.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text;
    QString title;
};

// Call this before opening the box. Even with no delay the timer fires only once an event loop
// runs, which is then the box's own. seen is held by reference and must outlive the timer, and
// press must be one of the box's buttons, as button() gives null for another.
void answerNextBox(QMessageBox::StandardButton press, BoxAnswer& seen, int delayMs = 0) {
    QTimer::singleShot(delayMs, [press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.text = box->text();
        seen.title = box->windowTitle();
        // Comes last because the click closes the box and lets the waiting call return.
        box->button(press)->click();
    });
}

}  // namespace

class TestSystem : public QObject {
    Q_OBJECT
private slots:
    void timeOfDayIsTwentyFourHourText();
    void fileLengthOfRealFiles();
    void fileFactsOfANameThatIsNoUtf8();
    void shortDateFollowsTheLocale_data();
    void shortDateFollowsTheLocale();
    void fileDateTimeIsDateBlankTime();
    void messageBoxes_data();
    void messageBoxes();
    void soundLibraryIsOpenedAtTheFirstBeep();
    void beepsAreQueuedWithoutWaiting();
    void pauseHoldsTheBeepsAfterIt();
};

void TestSystem::timeOfDayIsTwentyFourHourText() {
    DesktopSystem system;
    const QString now = system.timeOfDay();
    // The hour part takes 00 to 23, so neither "24:00:00" nor an hour of one digit passes.
    QVERIFY2(QRegularExpression(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"))
                 .match(now)
                 .hasMatch(),
             qPrintable(now));
    QCOMPARE(platform::timeOfDayText(QTime(14, 0, 0)), QStringLiteral("14:00:00"));
    QCOMPARE(platform::timeOfDayText(QTime(0, 5, 9)), QStringLiteral("00:05:09"));
}

void TestSystem::fileLengthOfRealFiles() {
    QTemporaryDir dir;
    DesktopSystem system;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString text = dir.filePath(QStringLiteral("with blanks ‘and’ ünïcode.txt"));
    QFile(empty).open(QIODevice::WriteOnly);
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Seven bytes: five letters, the carriage return and the line feed. A length counted after
    // line ends were translated would be six.
    file.write("hello\r\n");
    file.close();
    QCOMPARE(system.fileLength(empty), 0);
    QCOMPARE(system.fileLength(text), 7);
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             system.fileLength(dir.filePath(QStringLiteral("gone"))));
    // A folder has a size on disk too, but it counts as no file here, and neither does an empty
    // path.
    QVERIFY_THROWS_EXCEPTION(platform::Error, system.fileLength(dir.path()));
    QVERIFY_THROWS_EXCEPTION(platform::Error, system.fileLength(QString()));
    // A NUL in a stored path must not measure the file its first part names.
    for (const QString& tail : {QStringLiteral("x"), QString(600, u'x')}) {
        QVERIFY_THROWS_EXCEPTION(platform::Error, system.fileLength(empty + QChar(u'\0') + tail));
    }
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             system.fileDateTime(dir.filePath(QStringLiteral("gone"))));

    // One look gives the length and the last change; a name that is no file's gives nothing.
    const std::optional<platform::FileFacts> facts = system.fileFacts(text.toUtf8());
    QVERIFY(facts.has_value());
    QCOMPARE(facts->length, 7);
    QCOMPARE(facts->modified, QFileInfo(text).lastModified().toSecsSinceEpoch());
    // fileFacts reports these by an empty result, where fileLength throws. The last name, 2000
    // characters long, is more than common file systems allow for one name.
    for (const QString& none :
         {dir.filePath(QStringLiteral("gone")), dir.path(), QString(),
          empty + QChar(u'\0') + QStringLiteral("x"), dir.filePath(QString(2000, u'x'))}) {
        QVERIFY2(!system.fileFacts(none.toUtf8()).has_value(), qPrintable(none));
    }
    // A long path is measured as well as a short one.
    QVERIFY(system.fileFacts((dir.path() + QString(1000, u'/') + "empty").toUtf8()).has_value());
}

void TestSystem::fileFactsOfANameThatIsNoUtf8() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    // As another program may name a file: Latin-1 bytes, which are no UTF-8.
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9 \xff.txt";
    // The C library takes the name as bytes. Going through a QString would replace the two bytes
    // that aren't UTF-8 and make a different file.
    FILE* file = std::fopen(name.constData(), "wb");
    QVERIFY(file != nullptr);
    std::fputs("12345", file);
    std::fclose(file);
    const std::optional<platform::FileFacts> facts = DesktopSystem().fileFacts(name);
    QVERIFY(facts.has_value());
    QCOMPARE(facts->length, 5);
    // Its text, with the replacement characters, names no file.
    QVERIFY(!DesktopSystem().fileFacts(QString::fromUtf8(name).toUtf8()).has_value());
#else
    QSKIP("names are text on this system");
#endif
}

// The order of the parts and the sign between them come from the locale, but each row expects two
// digits for day, month and year, whatever the locale's own short form has.
void TestSystem::shortDateFollowsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("British") << "en_GB"
                             << "dd/MM/yy";
    QTest::newRow("American") << "en_US"
                              << "MM/dd/yy";
    QTest::newRow("German") << "de_DE"
                            << "dd.MM.yy";
    QTest::newRow("Swedish") << "sv_SE"
                             << "yy-MM-dd";
    QTest::newRow("Dutch") << "nl_NL"
                           << "dd-MM-yy";
    QTest::newRow("Hungarian") << "hu_HU"
                               << "yy.MM.dd";
    QTest::newRow("C, month spelt out") << "C"
                                        << "dd/MM/yy";
}

void TestSystem::shortDateFollowsTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(platform::shortDateFormat(QLocale(locale)), format);
}

void TestSystem::fileDateTimeIsDateBlankTime() {
    // The 21st can't be a month, so a swap of day and month would show.
    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 3, 9));
    QCOMPARE(platform::dateTimeText(moment, QLocale(QStringLiteral("en_US"))),
             QStringLiteral("12/21/26 14:03:09"));
    QCOMPARE(platform::dateTimeText(moment, QLocale(QStringLiteral("de_DE"))),
             QStringLiteral("21.12.26 14:03:09"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The time is set while the file is open, as Qt requires. Nothing has been written, so closing
    // it doesn't put the present time in its place.
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(
        platform::fileDateTime(path, platform::DateTimeFormat(QLocale(QStringLiteral("en_GB")))),
        QStringLiteral("02/01/26 03:04:05"));
    // This uses the machine's own locale, so just the length is sure: eight for the date, one
    // blank and eight for the time.
    QCOMPARE(DesktopSystem().fileDateTime(path).size(), 17);
    const platform::DateTimeFormat british(QLocale(QStringLiteral("en_GB")));
    QCOMPARE(british.text(QFileInfo(path).lastModified().toSecsSinceEpoch()),
             QStringLiteral("02/01/26 03:04:05"));
}

void TestSystem::messageBoxes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("buttons");
    // Kept as a plain int because the table's columns are ints; the buttons seen are turned into
    // one for the comparison.
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("48, OK") << 48 << int(QMessageBox::Ok) << 1 << int(QMessageBox::Ok);
    QTest::newRow("52, Yes") << 52 << int(QMessageBox::Yes) << 6 << yesNo;
    QTest::newRow("52, No") << 52 << int(QMessageBox::No) << 7 << yesNo;
}

void TestSystem::messageBoxes() {
    QFETCH(int, code);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, buttons);
    DesktopSystem system;
    BoxAnswer seen;
    // Has to stand before messageBox(), which doesn't return until the box is closed.
    answerNextBox(static_cast<QMessageBox::StandardButton>(press), seen);
    QCOMPARE(system.messageBox(QStringLiteral("Are you sure ?"), code,
                               QStringLiteral("Delete this Link")),
             answer);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(int(seen.buttons), buttons);
    QCOMPARE(seen.text, QStringLiteral("Are you sure ?"));
    QCOMPARE(seen.title, QStringLiteral("Delete this Link"));
}

void TestSystem::soundLibraryIsOpenedAtTheFirstBeep() {
#ifdef Q_OS_LINUX
    // Linux lists the files mapped into the process here, so a loaded library shows by its name.
    const auto soundLibraryLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcanberra");
    };
    DesktopSystem system;
    platform::BeepPlayer player;
    // Checked after both objects are made, so that making them is shown not to load the library
    // either.
    QVERIFY2(!soundLibraryLoaded(), "the sound library was loaded before any beep");
    player.beep();
    if (!soundLibraryLoaded()) {
        QSKIP("this machine has no sound library; the beep fell back on the window system's");
    }
#else
    QSKIP("the loaded libraries are read from Linux's /proc");
#endif
}

void TestSystem::beepsAreQueuedWithoutWaiting() {
    platform::BeepPlayer player;
    for (int i = 0; i < 6; ++i) {
        player.beep();
    }
    // One plays at once and the rest wait their turn; none of it held the caller.
    QCOMPARE(player.waiting(), 5);
    // The wait runs the event loop, which the queue needs to move on.
    QTRY_COMPARE_WITH_TIMEOUT(player.waiting(), 0, 20000);
}

void TestSystem::pauseHoldsTheBeepsAfterIt() {
    platform::BeepPlayer player;
    QElapsedTimer clock;
    clock.start();
    player.beep();
    player.pause();
    player.beep();
    // The pause takes a place in the queue like a beep: the first beep plays, and the pause and
    // the second beep wait.
    QCOMPARE(player.waiting(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(player.waiting(), 0, 20000);
    // The clock started before the first beep, and the queue is empty only once the second has had
    // its turn, so the time covers what the pause held back.
    QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
}

// Message boxes are widgets and need a full QApplication, which this main makes.
QTEST_MAIN(TestSystem)
#include "tst_system.moc"
