/*
 * Drives the two viewer windows, All Link's and Updates, through the main window's buttons and
 * compares what they show with what the store holds. A test builds its own fixture, fills the
 * store, opens a viewer and fires the timers by hand, so loading happens at a known moment.
 * Message boxes and launches are recorded by the fixture and read back from there. The later tests
 * change or hold the store from outside between two steps of the operator, to pin down what the
 * window then says, shows and leaves alone.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "support/ListEntries.h"
#include "support/ProgramFixture.h"
#include "support/RepaintWatcher.h"
#include "ui/Pictures.h"
#include "ui/main/MainWindow.h"
#include "ui/viewers/AllLinksWindow.h"
#include "ui/viewers/UpdatesWindow.h"

using platform::forms::Form;
using platform::forms::ListBox;
using platform::forms::Timer;
using platform::forms::twipsRect;
using testsupport::Row;
namespace names = ui::windows;

namespace {

// The order in which updates are written and read back, so in a Row of updates place 0 is the
// description and place 3 the date and time.
const QStringList kUpdateFields = {"desc", "path", "dato", "tid"};

// The program's windows on a store that a test fills first: the main window starts when it is
// first needed, with its record sets on the store as it then stands. Helpers open either viewer
// as the operator does and reach its controls.
struct Viewers : testsupport::ProgramFixture {
    // Later calls keep the first main window, even while it is hidden behind a viewer. A test that
    // needs the store in some state when the program starts must fill it before anything here
    // calls start.
    void start() {
        if (main == nullptr) {
            main = static_cast<ui::MainWindow*>(show(names::main));
        }
    }
    // Starts the program if need be, so the first call decides which store the main window sees.
    // It also reaches the buttons of a hidden main window, whose click() still works.
    QPushButton* mainButton(const QString& name) {
        start();
        return control<QPushButton>(names::main, name);
    }
    // The main window's button for the window, clicked; then the first tick loads the list.
    Form* open(const QString& window) {
        // Tests that look at the window before its list is loaded click the button themselves and
        // leave the tick out.
        mainButton(window == names::allLinks ? "Command1" : "Command2")->click();
        tick(window, QStringLiteral("Timer1"));
        return loaded(window);
    }
    ListBox* list(const QString& window) const { return control<ListBox>(window, "List1"); }
    // The two viewers name their path box differently, so tests go through this helper instead of
    // a name.
    QLineEdit* pathBox(const QString& window) const {
        return control<QLineEdit>(window, window == names::allLinks ? "path_txt" : "Text1");
    }
    QPushButton* button(const QString& window, const QString& name) const {
        return control<QPushButton>(window, name);
    }
    // Command1 is the view button in both viewers, while the main window's Command1 opens All
    // Link's.
    QPushButton* viewButton(const QString& window) const { return button(window, "Command1"); }
    QString label(const QString& name) const {
        return control<QLabel>(names::updates, name)->text();
    }
    // What a screen reader says of a stamp label: its name, then its description.
    QStringList heard(const QString& name) const {
        // After a choice this gives, for example, {"21/12/26", "Date"}; with nothing chosen the
        // heading is the name and the description is empty.
        QAccessibleInterface* face =
            QAccessible::queryAccessibleInterface(control<QLabel>(names::updates, name));
        return {face->text(QAccessible::Name), face->text(QAccessible::Description)};
    }
    QStringList entries(const QString& window) const {
        QStringList shown;
        for (int i = 0; i < list(window)->ListCount(); ++i) {
            shown << list(window)->List(i);
        }
        return shown;
    }
    // Choosing by index stands in for a click on the row: the tests expect the path, the labels
    // and the buttons to follow it in the same way.
    void choose(const QString& window, int row) const { list(window)->setListIndex(row); }
    void doubleClick(const QString& window, int row) const {
        ListBox* box = list(window);
        // The mouse events need a window that is really on screen. A failed check here returns
        // from this helper only, and the calling test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(box->window()));
        // As the system gives a double-click: a press and release, then the second press as a
        // double-click, and its release.
        const QPoint at = testsupport::entryCentre(*box, row);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, at);
    }

    // A record of the window's table: a link, or a logged update.
    void add(const QString& window, const QString& desc, const QString& path,
             const QString& tid = QStringLiteral("21/12/26 10:00:00")) {
        // Both branches store "1" as the dato field, so one data row can serve either window. Only
        // the table differs.
        if (window == names::allLinks) {
            store.addLink(desc, path, QStringLiteral("1"), tid);
        } else {
            store.insert(QStringLiteral("updates"), kUpdateFields,
                         {desc, path, QStringLiteral("1"), tid});
        }
    }
    // N records in one statement, "Record i" at "/files/i.txt".
    void addMany(const QString& window, int count) {
        const QString table = window == names::allLinks ? "link" : "updates";
        // The recursive part counts from 1 to the wanted number, so list row r holds "Record r +
        // 1": with 1500 records, row 1499 is "Record 1500". The date and time field stays empty.
        // One statement keeps thousands of records quick to add.
        store.exec(table, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < %1) INSERT INTO %2 SELECT 'Record ' || "
                                         "i, '/files/' || i || '.txt', '1', '' FROM n")
                              .arg(count)
                              .arg(table));
    }
    std::vector<Row> updates() { return store.rows(QStringLiteral("updates"), kUpdateFields); }

    // Null until start has run; tests that use it directly must have called start, mainButton or
    // open before.
    ui::MainWindow* main = nullptr;
};

// The boxes of a record that another program changed, deleted or held, as the operator reads
// them.
QString changedElsewhere(const char* what, const char* noun, const QString& notDone) {
    // With "deleted", "update" and "nothing was done to it" this reads "Another program has
    // deleted this update since the list was shown, so nothing was done to it. The list now shows
    // the updates as they are stored." The noun is used twice, the second time with an s.
    return QStringLiteral(
               "Another program has %1 this %2 since the list was shown, so %3. The "
               "list now shows the %2s as they are stored.")
        .arg(QLatin1String(what), QLatin1String(noun), notDone);
}
// Unlike the box above, this one promises that nothing was changed, so the tests that expect it
// also check that the list and the table are as before.
QString busy(const QString& notDone) {
    return QStringLiteral(
               "The store is busy: another program has held it for longer than the "
               "program waits, so %1. Nothing was changed. Try again in a moment.")
        .arg(notDone);
}

// Shared by the tests whose steps are the same for both viewers; their _data slots just call it.
void addWindows() {
    QTest::addColumn<QString>("window");
    QTest::newRow("all links") << names::allLinks;
    QTest::newRow("updates") << names::updates;
}

}  // namespace

// Qt Test finds a test's rows by the slot of the same name with _data added, so the two must be
// renamed together. A test's fixture is local to it, so the order of the slots carries no meaning.
class TestViewers : public QObject {
    Q_OBJECT
private slots:
    void windowsAsLoaded_data();
    void windowsAsLoaded();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void listShowsEveryRecordOnceLoaded_data() { addWindows(); }
    void listShowsEveryRecordOnceLoaded();
    void emptyTableLeavesTheListEmpty_data() { addWindows(); }
    void emptyTableLeavesTheListEmpty();
    void moreThanAThousandRecordsLoad_data() { addWindows(); }
    void moreThanAThousandRecordsLoad();
    void clickShowsThePathOfTheRowClicked_data() { addWindows(); }
    void clickShowsThePathOfTheRowClicked();
    void viewerGetsThePathTextAsItStands_data();
    void viewerGetsThePathTextAsItStands();
    void failedLaunchGivesOneBoxAndChangesNothing_data() { addWindows(); }
    void failedLaunchGivesOneBoxAndChangesNothing();
    void keysPressTheFocusedButtonElseBackToMain_data() { addWindows(); }
    void keysPressTheFocusedButtonElseBackToMain();
    void returningToTheMainWindow_data();
    void returningToTheMainWindow();
    void mainWindowGoesOnWhileAViewerIsOpen_data() { addWindows(); }
    void mainWindowGoesOnWhileAViewerIsOpen();
    void reopeningLoadsTheStoreAsItStands_data() { addWindows(); }
    void reopeningLoadsTheStoreAsItStands();
    void viewUpdatesMarksTheUpdatesSeenAndBlinksOnAnEnabledButton();
    void dateAndTimeOfTheChosenUpdate_data();
    void dateAndTimeOfTheChosenUpdate();
    void removeDeletesTheChosenUpdateOnly_data();
    void removeDeletesTheChosenUpdateOnly();
    void removeActsOnTheUpdateLastClicked();
    void removingTheLastUpdateLeavesAnEmptyWindow();
    void removeLeavesWhatAPassLoggedMeanwhile();
    void othersChangeBeforeRemove_data();
    void othersChangeBeforeRemove();
    void clickOnARecordChangedElsewhere_data();
    void clickOnARecordChangedElsewhere();
    void heldStoreWaitsWithTheWindowPainting_data();
    void heldStoreWaitsWithTheWindowPainting();
    void openingWaitsForAHeldStoreWithTheWindowsPainting();
};

void TestViewers::windowsAsLoaded_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("defaultButton");
    // At 15 twips a pixel the sizes are 345 by 209 for All Link's and 433 by 169 for Updates. The
    // default button is Back to Main in both, under a different name.
    QTest::newRow("all links") << names::allLinks << "All Link's"
                               << platform::forms::twipsSize(5175, 3135) << "Command4";
    QTest::newRow("updates") << names::updates << "Updates"
                             << platform::forms::twipsSize(6495, 2535) << "Command3";
}

void TestViewers::windowsAsLoaded() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, defaultButton);
    Viewers program;
    // Clicked without a tick, unlike open(), because the test ends by checking that the list is
    // still empty at this point.
    program.mainButton(window == names::allLinks ? "Command1" : "Command2")->click();
    Form* form = program.loaded(window);
    QVERIFY(form != nullptr && form->isVisible());
    // The main window gives way to the viewer, but it stays loaded, as the tests of returning
    // show.
    QVERIFY(!program.main->isVisible());
    QCOMPARE(form->objectName(), window);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->size(), size);
    // Equal limits mean that the window cannot be resized, which goes with the missing minimize
    // and maximize buttons below.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(form->frameGeometry(), testsupport::centredFrame(size));

    // An icon of its own, unlike the program's and the other viewer's.
    const QImage icon = form->windowIcon().pixmap(64).toImage();
    // The alpha channel is asked for so that the icon has no solid square around it.
    QVERIFY(!icon.isNull() && icon.hasAlphaChannel());
    QVERIFY(icon != ui::programIcon().pixmap(64).toImage());
    const QString other = window == names::allLinks ? names::updates : names::allLinks;
    // A second program opens the other viewer, so that both icons exist at once and can be
    // compared as images of the same size.
    Viewers second;
    second.mainButton(other == names::allLinks ? "Command1" : "Command2")->click();
    QVERIFY(icon != second.loaded(other)->windowIcon().pixmap(64).toImage());

    auto* timer = form->findChild<Timer*>(QStringLiteral("Timer1"));
    // The timer is due as soon as the event loop gets to it. Nothing has run that loop here, which
    // is why the list and path box below are still empty.
    QVERIFY(timer->isAsSoonAsPossible());
    QCOMPARE(form->defaultButton()->objectName(), defaultButton);
    QVERIFY(program.list(window)->ListCount() == 0);
    QVERIFY(program.pathBox(window)->text().isEmpty());
    QVERIFY(program.system.messages.isEmpty());
}

// Places are in twips, as the layout was drawn, and twipsRect turns them into pixels. The table is
// empty in this test, so the buttons that need a chosen record are expected disabled.
void TestViewers::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    const QString all = names::allLinks;
    const QString upd = names::updates;
    QTest::newRow("all Frame1") << all << "Frame1" << twipsRect(0, 0, 5175, 3135) << "" << true;
    QTest::newRow("all List1") << all << "List1" << twipsRect(120, 240, 4935, 2010) << "" << true;
    QTest::newRow("all Label1") << all << "Label1" << twipsRect(120, 2280, 495, 285)
                                << "Path :" << true;
    QTest::newRow("all path_txt") << all << "path_txt" << twipsRect(600, 2280, 4455, 285) << ""
                                  << true;
    QTest::newRow("all Command1") << all << "Command1" << twipsRect(120, 2640, 1095, 375)
                                  << "View it" << false;
    QTest::newRow("all Command4") << all << "Command4" << twipsRect(3960, 2640, 1095, 375)
                                  << "Back to Main" << true;
    QTest::newRow("upd Frame1") << upd << "Frame1" << twipsRect(0, 0, 6495, 2535) << "" << true;
    QTest::newRow("upd List1") << upd << "List1" << twipsRect(120, 240, 4935, 1815) << "" << true;
    QTest::newRow("upd Label2") << upd << "Label2" << twipsRect(5280, 240, 975, 255) << "Date"
                                << true;
    QTest::newRow("upd Label3") << upd << "Label3" << twipsRect(5280, 600, 975, 255) << "Time"
                                << true;
    QTest::newRow("upd Command1") << upd << "Command1" << twipsRect(5160, 1080, 1215, 375)
                                  << "View It" << false;
    QTest::newRow("upd Command2") << upd << "Command2" << twipsRect(5160, 1560, 1215, 375)
                                  << "Remove it" << false;
    QTest::newRow("upd Command3") << upd << "Command3" << twipsRect(5160, 2040, 1215, 375)
                                  << "Back to Main" << true;
    QTest::newRow("upd Label1") << upd << "Label1" << twipsRect(120, 2160, 495, 285)
                                << "Path :" << true;
    QTest::newRow("upd Text1") << upd << "Text1" << twipsRect(600, 2160, 4455, 285) << "" << true;
}

void TestViewers::controlsAtTheirPlaces() {
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    Viewers program;
    program.open(window);
    auto* control = program.control<QWidget>(window, name);
    QVERIFY(control != nullptr);
    // The geometry is relative to the control's parent, so a control moved into another container
    // would need other numbers here.
    QCOMPARE(control->geometry(), place);
    QVERIFY(control->isVisible());
    QCOMPARE(control->isEnabled(), enabled);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    // The caption is checked by the kind of control. One that is none of these kinds, as a frame
    // may be, has only its place, visibility and enabled state compared.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->autoDefault());
        QCOMPARE(accessible->text(QAccessible::Name), caption);
        // Nothing of the caption is cut off.
        QVERIFY(button->fontMetrics().horizontalAdvance(caption) < button->width() - 8);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QVERIFY(label->frameShape() == QFrame::Box);
        QVERIFY(label->fontMetrics().horizontalAdvance(caption) <= label->contentsRect().width());
        // Whole: no other control lies over it.
        const QPoint corner = label->geometry().bottomRight();
        // bottomRight is the last pixel inside the label, and childAt gives the topmost child
        // there. A neighbour that overlaps that corner by a single pixel would be returned instead
        // and fail the check.
        QCOMPARE(label->parentWidget()->childAt(corner), label);
        // Label1 is the "Path :" caption in both windows. The other labels are the date and time
        // fields of Updates, which are centred on a white fill.
        if (name != QLatin1String("Label1")) {
            QCOMPARE(label->alignment(), Qt::AlignCenter);
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
        }
    } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
        // The box shows a path and takes no typing. Having no caption of its own, it is read out
        // under that of the label beside it.
        QVERIFY(box->isReadOnly());
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Path :"));
    } else if (qobject_cast<ListBox*>(control) != nullptr) {
        // A list has no caption either, so a screen reader gets the window's title for it.
        QCOMPARE(accessible->text(QAccessible::Name), control->window()->windowTitle());
    }
}

void TestViewers::listShowsEveryRecordOnceLoaded() {
    QFETCH(QString, window);
    Viewers program;
    // One description is empty and one occurs twice: the list must neither drop the first nor
    // merge the second, and must keep the order of the store.
    const QStringList descriptions = {"Board news", "Uploads", "", "Board news", "Zeta"};
    for (int i = 0; i < descriptions.size(); ++i) {
        program.add(window, descriptions[i], QStringLiteral("/bbs/file %1.txt").arg(i));
    }
    program.mainButton(window == names::allLinks ? "Command1" : "Command2")->click();
    QCOMPARE(program.list(window)->ListCount(), 0);  // the first tick loads it

    program.tick(window, QStringLiteral("Timer1"));
    QCOMPARE(program.entries(window), descriptions);

    // Loaded once: later ticks keep the list as it is.
    program.add(window, QStringLiteral("Later"), QStringLiteral("/bbs/later.txt"));
    // If a later tick read the table again, "Later" would appear or the entries would double.
    program.tick(window, QStringLiteral("Timer1"), 3);
    QCOMPARE(program.entries(window), descriptions);
    QVERIFY(program.system.messages.isEmpty());
    // Filling the list must not count as choosing an entry or opening a file.
    QVERIFY(program.system.launches.isEmpty());
}

void TestViewers::emptyTableLeavesTheListEmpty() {
    QFETCH(QString, window);
    Viewers program;
    program.open(window);
    // With the tick in open(), the timer has now fired three times, so an empty table must not
    // lead to a box or an entry on a repeated try either.
    program.tick(window, QStringLiteral("Timer1"), 2);
    QCOMPARE(program.list(window)->ListCount(), 0);
    QVERIFY(!program.viewButton(window)->isEnabled());
    QVERIFY(program.system.messages.isEmpty());
    QVERIFY(program.loaded(window)->isVisible());
}

void TestViewers::moreThanAThousandRecordsLoad() {
    QFETCH(QString, window);
    Viewers program;
    // Enough records to show that the list has no limit at a thousand and that loading does not
    // stop early.
    program.addMany(window, 1500);
    program.open(window);
    QCOMPARE(program.list(window)->ListCount(), 1500);
    QCOMPARE(program.list(window)->List(1499), QStringLiteral("Record 1500"));
    // The far end is chosen because a slip in matching rows to records would show there: row 1499
    // must give the path of record 1500.
    program.choose(window, 1499);
    QCOMPARE(program.pathBox(window)->text(), QStringLiteral("/files/1500.txt"));
}

void TestViewers::clickShowsThePathOfTheRowClicked() {
    QFETCH(QString, window);
    Viewers program;
    // Two records share a description and differ in path, so the path can only be right if it is
    // looked up by row and not by the text of the entry.
    program.add(window, QStringLiteral("Same"), QStringLiteral("/bbs/first.txt"));
    program.add(window, QStringLiteral("Same"), QStringLiteral("/bbs/second.txt"));
    program.add(window, QString(), QStringLiteral("/bbs/no description.txt"));
    // Another program stored Latin-1 bytes, which are no UTF-8: they show as replacements.
    const QString table = window == names::allLinks ? "link" : "updates";
    // Written as SQL because a QString could not carry the broken bytes. The two bytes E9 FF in
    // the path become two replacement characters, the single E9 in the description one.
    program.store.exec(table, QStringLiteral("INSERT INTO %1 VALUES ('Caf' || CAST(X'e9' AS TEXT), "
                                             "'/bbs/caf' || CAST(X'e9ff' AS TEXT) || '.txt', '1', "
                                             "'21/12/26 10:00:00')")
                                  .arg(table));
    program.open(window);
    QVERIFY(!program.viewButton(window)->isEnabled());
    QCOMPARE(program.entries(window).last(), QStringLiteral("Caf\uFFFD"));
    const QStringList expected = {"/bbs/second.txt", "/bbs/no description.txt", "/bbs/first.txt",
                                  QStringLiteral("/bbs/caf\uFFFD\uFFFD.txt")};
    // The rows are visited out of order, so a path that merely followed the previous one would not
    // match. expected[i] belongs to rows[i]: the first choice, row 1, gives second.txt.
    const int rows[] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i) {
        program.choose(window, rows[i]);
        QCOMPARE(program.pathBox(window)->text(), expected[i]);
        QVERIFY(program.viewButton(window)->isEnabled());
    }
    // Choosing a row shows its path and enables the button, but starts nothing.
    QVERIFY(program.system.launches.isEmpty());
}

void TestViewers::viewerGetsThePathTextAsItStands_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<QString>("path");
    // Quotes, a semicolon, a dollar sign, backticks and %1 would each be altered by a shell or by
    // QString::arg if the path went through one on its way.
    const QString odd = QStringLiteral("/srv/my bbs/\"new\" files; $HOME %1 `x`.txt");
    // Two windows, two ways of asking and three texts make twelve rows. The empty path is among
    // them: the button works for it too.
    for (const QString& window : {names::allLinks, names::updates}) {
        for (const bool byDoubleClick : {false, true}) {
            const QString how =
                byDoubleClick ? QStringLiteral("double-click") : QStringLiteral("button");
            QTest::addRow("%s, %s, odd text", qPrintable(window), qPrintable(how))
                << window << byDoubleClick << odd;
            QTest::addRow("%s, %s, blanks around", qPrintable(window), qPrintable(how))
                << window << byDoubleClick << QStringLiteral("  C:\\bbs\\files.txt ");
            QTest::addRow("%s, %s, empty", qPrintable(window), qPrintable(how))
                << window << byDoubleClick << QString();
        }
    }
}

void TestViewers::viewerGetsThePathTextAsItStands() {
    QFETCH(QString, window);
    QFETCH(bool, byDoubleClick);
    QFETCH(QString, path);
    Viewers program;
    // The other record has the same description, so a launch by description could pick the wrong
    // path.
    program.add(window, QStringLiteral("Same"), QStringLiteral("/bbs/other.txt"));
    program.add(window, QStringLiteral("Same"), path, QStringLiteral("22/12/26 14:30:05"));
    program.open(window);
    // Row 0 is chosen first so that the double-click on row 1 has to move the choice. Had row 1
    // been chosen already, a double-click that chose nothing would pass unseen.
    program.choose(window, 0);
    if (byDoubleClick) {
        program.doubleClick(window, 1);
    } else {
        program.choose(window, 1);
        program.viewButton(window)->click();
    }
    // The path follows the program's name and one space with no quotes or trimming. For the empty
    // path the launch text is thus "notepad.exe " with its blank at the end.
    QCOMPARE(program.system.launches, QStringList{QStringLiteral("notepad.exe ") + path});
    // A double-click chooses its row first.
    QCOMPARE(program.list(window)->ListIndex(), 1);
    QCOMPARE(program.pathBox(window)->text(), path);
    if (window == names::updates) {
        // The time comes from "22/12/26 14:30:05", the stamp of row 1, which proves that the
        // labels moved with the choice.
        QCOMPARE(program.label(QStringLiteral("Label3")), QStringLiteral("14:30:05"));
        QVERIFY(program.button(window, QStringLiteral("Command2"))->isEnabled());
    }
    QVERIFY(program.system.messages.isEmpty());
}

void TestViewers::failedLaunchGivesOneBoxAndChangesNothing() {
    QFETCH(QString, window);
    Viewers program;
    const QString path = QStringLiteral("/srv/bbs/gone away.txt");
    program.add(window, QStringLiteral("Gone"), path, QStringLiteral("22/12/26 14:30:05"));
    program.add(window, QStringLiteral("Here"), QStringLiteral("/srv/bbs/here.txt"));
    Form* form = program.open(window);
    program.choose(window, 0);
    const QString reason = QStringLiteral("There is no file \"%1\".").arg(path);
    // From here a launch fails with this reason, until the text is cleared below.
    program.system.launchFailure = reason;

    program.viewButton(window)->click();
    QCOMPARE(program.system.messages.size(), 1);
    const auto& box = program.system.messages.front();
    QCOMPARE(box.code, 48);
    QCOMPARE(box.title, form->windowTitle());
    // The path has to stand in quotes in the box, so that its blanks are seen as part of it; the
    // system's reason must be there as well.
    QVERIFY2(box.prompt.contains(QLatin1Char('"') + path + QLatin1Char('"')),
             qPrintable(box.prompt));
    QVERIFY2(box.prompt.contains(reason), qPrintable(box.prompt));

    // The other way to launch fails in the same manner, with one more box and not two, although a
    // double-click also chooses its row.
    program.doubleClick(window, 0);
    QCOMPARE(program.system.messages.size(), 2);
    // The same window object as before, so the failure neither closed nor reloaded it.
    QCOMPARE(program.loaded(window), form);
    QVERIFY(form->isVisible());
    QCOMPARE(program.entries(window), (QStringList{"Gone", "Here"}));
    QCOMPARE(program.pathBox(window)->text(), path);
    QVERIFY(program.viewButton(window)->isEnabled());

    // The window works on.
    program.system.launchFailure.clear();
    program.choose(window, 1);
    program.viewButton(window)->click();
    QCOMPARE(program.system.launches.last(), QStringLiteral("notepad.exe /srv/bbs/here.txt"));
    QCOMPARE(program.system.messages.size(), 2);
}

void TestViewers::keysPressTheFocusedButtonElseBackToMain() {
    QFETCH(QString, window);
    Viewers program;
    program.add(window, QStringLiteral("News"), QStringLiteral("/bbs/news.txt"));
    Form* form = program.open(window);
    // Keyboard focus is given within the active window, so the form is made active before setFocus
    // is relied on.
    QApplication::setActiveWindow(form);
    program.choose(window, 0);

    // Return on the focused view button must press that button and not the default one, which
    // would close the window.
    program.viewButton(window)->setFocus();
    QTest::keyClick(program.viewButton(window), Qt::Key_Return);
    QCOMPARE(program.system.launches, QStringList{"notepad.exe /bbs/news.txt"});
    QCOMPARE(program.loaded(window), form);

    program.list(window)->setFocus();
    // The list has no use for Return itself, so the key goes to the default button, Back to Main.
    QTest::keyClick(program.list(window), Qt::Key_Return);
    QCOMPARE(program.loaded(window), nullptr);
    QVERIFY(program.main->isVisible());
    // Still the one launch from before: Return in the list must not open the chosen file.
    QCOMPARE(program.system.launches.size(), 1);

    // Escape, from the list too, returns as the close box does.
    form = program.open(window);
    QApplication::setActiveWindow(form);
    program.choose(window, 0);
    program.list(window)->setFocus();
    QTest::keyClick(program.list(window), Qt::Key_Escape);
    QCOMPARE(program.loaded(window), nullptr);
    QVERIFY(program.main->isVisible());
    QCOMPARE(program.system.launches.size(), 1);
}

void TestViewers::returningToTheMainWindow_data() {
    QTest::addColumn<QString>("window");
    // An empty name stands for closing the window by its close box.
    QTest::addColumn<QString>("backButton");
    QTest::newRow("all links, Back to Main") << names::allLinks << "Command4";
    QTest::newRow("all links, close box") << names::allLinks << "";
    QTest::newRow("updates, Back to Main") << names::updates << "Command3";
    QTest::newRow("updates, close box") << names::updates << "";
}

void TestViewers::returningToTheMainWindow() {
    QFETCH(QString, window);
    QFETCH(QString, backButton);
    Viewers program;
    // The stored length 4 matches the file, so the first pass below has nothing to log and the
    // store is settled before it is copied.
    program.store.addLink(QStringLiteral("News"), program.store.makeFile("news.txt", 4),
                          QStringLiteral("4"));
    program.add(names::updates, QStringLiteral("News"), QStringLiteral("/bbs/news.txt"));
    program.start();
    program.tick(names::main, QStringLiteral("Timer3"));  // the first pass
    program.tick(names::main, QStringLiteral("Timer1"));
    // Copies taken before the viewer opens, held against the store after it has closed.
    const std::vector<Row> linksBefore =
        program.store.rows(QStringLiteral("link"), {"Desc", "path", "dato", "tid"});
    const std::vector<Row> updatesBefore = program.updates();

    // A QPointer turns null when its object is deleted, which is how the test sees that the closed
    // window is really gone.
    QPointer<Form> form = program.open(window);
    program.choose(window, 0);
    program.store.makeFile("news.txt", 9);  // a pass would log this
    if (backButton.isEmpty()) {
        form->close();
    } else {
        program.button(window, backButton)->click();
    }
    // The window counts as unloaded at once, but its deletion is put off to the event loop.
    // Without flushDeletes the pointer would still be set.
    QVERIFY(!program.windows.isLoaded(window));
    testsupport::ProgramFixture::flushDeletes();
    QVERIFY(form.isNull());

    // The same main window as it was: no new load, no pass, the store as it stood.
    QCOMPARE(program.loaded(names::main), program.main);
    QVERIFY(program.main->isVisible());
    // Both counters stand where the two ticks before opening left them. A main window loaded anew,
    // or one that ran on the way back, would have other values.
    QCOMPARE(program.main->schedule.FirstCheckPending, 2);
    QCOMPARE(program.main->BannerStep, 2);
    QCOMPARE(program.store.rows(QStringLiteral("link"), {"Desc", "path", "dato", "tid"}),
             linksBefore);
    QCOMPARE(program.updates(), updatesBefore);
    QVERIFY(program.system.messages.isEmpty());
}

void TestViewers::mainWindowGoesOnWhileAViewerIsOpen() {
    QFETCH(QString, window);
    Viewers program;
    program.store.setOption(QStringLiteral("SE"), QStringLiteral("1"));  // every 10 minutes
    const QString watched = program.store.makeFile("news.txt", 4);
    program.store.addLink(QStringLiteral("News"), watched, QStringLiteral("4"));
    program.add(names::updates, QStringLiteral("Earlier"), QStringLiteral("/bbs/earlier.txt"));
    program.start();
    // The first pass is done before the viewer opens, so what is logged later comes from the
    // schedule.
    program.tick(names::main, QStringLiteral("Timer3"));

    program.open(window);
    const QStringList listed = program.entries(window);
    QVERIFY(!program.main->isVisible());
    // A hidden window's timers could easily be stopped along with it; the four of the main window
    // must keep running.
    for (const char* timer : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        QVERIFY(program.main->findChild<Timer*>(QLatin1String(timer))->isTicking());
    }

    // The schedule, the banner and the blink go on behind the viewer.
    program.store.makeFile("news.txt", 11);
    // The clock is set forward past the ten minutes, so the next tick finds a pass due and the
    // longer file is logged: one earlier update and one new make two.
    program.system.time = QStringLiteral("10:20:00");
    program.tick(names::main, QStringLiteral("Timer3"));
    QCOMPARE(program.updates().size(), 2u);
    QCOMPARE(program.store.single(QStringLiteral("temp"), QStringLiteral("ny")),
             QStringLiteral("2"));
    program.tick(names::main, QStringLiteral("Timer1"), 2);
    program.tick(names::main, QStringLiteral("Timer4"));
    // The caption changes on the hidden main window, ready for when it comes back.
    QCOMPARE(program.mainButton("Command2")->text(), QStringLiteral("New Updates"));
    // The viewer's list is as loaded, even in Updates, where the pass has just added a record to
    // the table.
    QCOMPARE(program.entries(window), listed);

    program.loaded(window)->close();
    QCOMPARE(program.loaded(names::main), program.main);
    // One step for each of the two banner ticks; closing the viewer did not start the banner
    // again.
    QCOMPARE(program.main->BannerStep, 3);
    QCOMPARE(program.updates().size(), 2u);
}

void TestViewers::reopeningLoadsTheStoreAsItStands() {
    QFETCH(QString, window);
    Viewers program;
    program.add(window, QStringLiteral("First"), QStringLiteral("/bbs/first.txt"),
                QStringLiteral("01/02/26 03:04:05"));
    program.open(window);
    // A choice is made before closing so that the second opening can show that neither the path,
    // the stamp nor the enabled buttons carry over.
    program.choose(window, 0);
    program.loaded(window)->close();

    program.add(window, QStringLiteral("Second"), QStringLiteral("/bbs/second.txt"));
    program.open(window);
    QCOMPARE(program.entries(window), (QStringList{"First", "Second"}));
    // Minus one means that no row is chosen.
    QCOMPARE(program.list(window)->ListIndex(), -1);
    QVERIFY(program.pathBox(window)->text().isEmpty());
    QVERIFY(!program.viewButton(window)->isEnabled());
    if (window == names::updates) {
        QCOMPARE(program.label(QStringLiteral("Label2")), QStringLiteral("Date"));
        QCOMPARE(program.label(QStringLiteral("Label3")), QStringLiteral("Time"));
    }
}

void TestViewers::viewUpdatesMarksTheUpdatesSeenAndBlinksOnAnEnabledButton() {
    Viewers program;
    QPushButton* viewUpdates = program.mainButton("Command2");
    QVERIFY(program.mainButton("Command1")->isEnabled());
    QVERIFY(viewUpdates->isEnabled());
    // The flag is set by hand, in place of a pass that logged something; the next blink tick then
    // reads it.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    program.tick(names::main, QStringLiteral("Timer4"));
    // The blink changes the caption alone. The button must stay enabled, or the operator could not
    // open the updates it announces.
    QCOMPARE(viewUpdates->text(), QStringLiteral("New Updates"));
    QVERIFY(viewUpdates->isEnabled());

    viewUpdates->click();
    // Opening Updates puts the flag back, so the updates count as seen even if none is chosen.
    QCOMPARE(program.store.single(QStringLiteral("temp"), QStringLiteral("ny")),
             QStringLiteral("1"));
    QVERIFY(program.loaded(names::updates)->isVisible());
    QVERIFY(!program.main->isVisible());
}

void TestViewers::dateAndTimeOfTheChosenUpdate_data() {
    QTest::addColumn<QString>("tid");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // The rows pin one rule: the date is the first eight characters of the stamp and the time its
    // last eight. A shorter stamp shows whole in both, and "2026-12-21 10:00:00" gives "2026-12-"
    // and "10:00:00". The text is not read as a date, so no stamp is refused.
    QTest::newRow("date and time") << "21/12/26 10:00:00"
                                   << "21/12/26"
                                   << "10:00:00";
    QTest::newRow("eight characters") << "21/12/26"
                                      << "21/12/26"
                                      << "21/12/26";
    QTest::newRow("fewer") << "today"
                           << "today"
                           << "today";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("longer") << "2026-12-21 10:00:00"
                            << "2026-12-"
                            << "10:00:00";
}

void TestViewers::dateAndTimeOfTheChosenUpdate() {
    QFETCH(QString, tid);
    QFETCH(QString, date);
    QFETCH(QString, time);
    Viewers program;
    program.add(names::updates, QStringLiteral("Chosen"), QStringLiteral("/bbs/chosen.txt"), tid);
    // The second record carries another stamp, which must not show up in the labels.
    program.add(names::updates, QStringLiteral("Other"), QStringLiteral("/bbs/other.txt"),
                QStringLiteral("01/01/26 01:01:01"));
    program.open(names::updates);
    program.choose(names::updates, 0);
    QCOMPARE(program.label(QStringLiteral("Label2")), date);
    QCOMPARE(program.label(QStringLiteral("Label3")), time);
    // Read out as shown, then the heading of each.
    QCOMPARE(program.heard(QStringLiteral("Label2")), (QStringList{date, "Date"}));
    QCOMPARE(program.heard(QStringLiteral("Label3")), (QStringList{time, "Time"}));
    QCOMPARE(program.pathBox(names::updates)->text(), QStringLiteral("/bbs/chosen.txt"));
    // An empty or odd stamp does not stop the update from being viewed or removed.
    QVERIFY(program.viewButton(names::updates)->isEnabled());
    QVERIFY(program.button(names::updates, QStringLiteral("Command2"))->isEnabled());
}

void TestViewers::removeDeletesTheChosenUpdateOnly_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("last") << 2;
}

void TestViewers::removeDeletesTheChosenUpdateOnly() {
    QFETCH(int, row);
    Viewers program;
    const QString watched = program.store.makeFile("watched.txt", 6);
    program.store.addLink(QStringLiteral("Watched"), watched, QStringLiteral("6"));
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    // The three updates share one path, so a delete that went by path would take them all.
    const std::vector<Row> logged = {{"One", watched, "1", "01/01/26 01:00:00"},
                                     {"Two", watched, "2", "02/01/26 02:00:00"},
                                     {"Three", watched, "3", "03/01/26 03:00:00"}};
    for (const Row& update : logged) {
        program.store.insert(QStringLiteral("updates"), kUpdateFields, update);
    }
    program.open(names::updates);
    // Opening Updates through the main window's button resets the flag, so it is set again here;
    // otherwise the check at the end could not tell whether the removal touched it.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    const std::vector<Row> links =
        program.store.rows(QStringLiteral("link"), {"Desc", "path", "dato", "tid"});

    program.choose(names::updates, row);
    program.button(names::updates, QStringLiteral("Command2"))->click();

    std::vector<Row> remaining = logged;
    // The expected table is the old one less the chosen place: for row 1, "One" and "Three" are
    // left.
    remaining.erase(remaining.begin() + row);
    QCOMPARE(program.updates(), remaining);
    QCOMPARE(program.entries(names::updates), (QStringList{remaining[0][0], remaining[1][0]}));
    // After a removal nothing is chosen. The list does not move on to the next update, so a second
    // press cannot remove one by mistake.
    QCOMPARE(program.label(QStringLiteral("Label2")), QStringLiteral("Date"));
    QCOMPARE(program.label(QStringLiteral("Label3")), QStringLiteral("Time"));
    // With no stamp to read, the heading is the name again and the description is cleared.
    QCOMPARE(program.heard(QStringLiteral("Label2")), (QStringList{"Date", ""}));
    QVERIFY(program.pathBox(names::updates)->text().isEmpty());
    QVERIFY(!program.viewButton(names::updates)->isEnabled());
    QVERIFY(!program.button(names::updates, QStringLiteral("Command2"))->isEnabled());
    QVERIFY(program.system.messages.isEmpty());
    // Only the update goes: the link, its length, the file and the flag stay.
    QCOMPARE(program.store.rows(QStringLiteral("link"), {"Desc", "path", "dato", "tid"}), links);
    // The removed update names this file, yet the file itself must be left alone.
    QCOMPARE(QFileInfo(watched).size(), 6);
    QCOMPARE(program.store.single(QStringLiteral("temp"), QStringLiteral("ny")),
             QStringLiteral("2"));

    // Row r of the new list stands for the record at place r.
    program.choose(names::updates, 1);
    QCOMPARE(program.label(QStringLiteral("Label2")), remaining[1][3].left(8));
}

void TestViewers::removeActsOnTheUpdateLastClicked() {
    Viewers program;
    for (const char* desc : {"One", "Two", "Three"}) {
        program.add(names::updates, QLatin1String(desc), QStringLiteral("/bbs/%1").arg(desc));
    }
    program.open(names::updates);
    // Three choices in no order: the last, row 1, counts, so "Two" goes. The first or the highest
    // row would take another.
    program.choose(names::updates, 0);
    program.choose(names::updates, 2);
    program.choose(names::updates, 1);
    program.button(names::updates, QStringLiteral("Command2"))->click();
    QCOMPARE(program.entries(names::updates), (QStringList{"One", "Three"}));
    // Row 1 is "Three" by now. This second removal fails if the rows still stand for the records
    // of the first list.
    program.choose(names::updates, 1);
    program.button(names::updates, QStringLiteral("Command2"))->click();
    QCOMPARE(program.entries(names::updates), QStringList{"One"});
    QCOMPARE(program.updates().size(), 1u);
    QCOMPARE(program.updates().front().front(), QStringLiteral("One"));
}

void TestViewers::removingTheLastUpdateLeavesAnEmptyWindow() {
    Viewers program;
    program.add(names::updates, QStringLiteral("Only"), QStringLiteral("/bbs/only.txt"));
    program.open(names::updates);
    // Row 0 is also the last row, so after the removal there is no place left to choose and the
    // window must fall back to its empty state without a box.
    program.choose(names::updates, 0);
    program.button(names::updates, QStringLiteral("Command2"))->click();
    QVERIFY(program.updates().empty());
    QCOMPARE(program.list(names::updates)->ListCount(), 0);
    QVERIFY(program.pathBox(names::updates)->text().isEmpty());
    QCOMPARE(program.label(QStringLiteral("Label2")), QStringLiteral("Date"));
    QCOMPARE(program.label(QStringLiteral("Label3")), QStringLiteral("Time"));
    QVERIFY(!program.viewButton(names::updates)->isEnabled());
    QVERIFY(!program.button(names::updates, QStringLiteral("Command2"))->isEnabled());
    QVERIFY(program.system.messages.isEmpty());
}

void TestViewers::removeLeavesWhatAPassLoggedMeanwhile() {
    Viewers program;
    const QString watched = program.store.makeFile("watched.txt", 6);
    // Length and file agree, so the first pass logs nothing and the table holds just the two
    // updates when the list is loaded.
    program.store.addLink(QStringLiteral("Watched"), watched, QStringLiteral("6"));
    program.add(names::updates, QStringLiteral("One"), QStringLiteral("/bbs/one.txt"));
    program.add(names::updates, QStringLiteral("Two"), QStringLiteral("/bbs/two.txt"));
    program.start();
    program.tick(names::main, QStringLiteral("Timer3"));
    program.open(names::updates);

    // The hidden main window's pass logs a third update while the list shows two.
    program.store.makeFile("watched.txt", 8);
    // The hidden main window's Command4 starts a pass at once, with no need to move the clock. The
    // file grew from 6 to 8, which logs one update.
    program.mainButton("Command4")->click();
    QCOMPARE(program.updates().size(), 3u);
    QCOMPARE(program.entries(names::updates), (QStringList{"One", "Two"}));

    // Row 1 is "Two" in the list as shown, while the table already has a third record behind it.
    program.choose(names::updates, 1);
    program.button(names::updates, QStringLiteral("Command2"))->click();
    // The list shows the table as it stands: the pass's update stays, and is listed now.
    QCOMPARE(program.entries(names::updates), (QStringList{"One", "Watched"}));
    std::vector<Row> stored = program.updates();
    QCOMPARE(stored.size(), 2u);
    QCOMPARE(stored[0][0], QStringLiteral("One"));
    QCOMPARE(stored[1][0], QStringLiteral("Watched"));

    // The next opening lists the table as it then stands.
    program.loaded(names::updates)->close();
    program.open(names::updates);
    QCOMPARE(program.entries(names::updates), (QStringList{"One", "Watched"}));
}

void TestViewers::othersChangeBeforeRemove_data() {
    // The text is SQL to run from outside, or one of the words "hold" and "refuse", which the test
    // tells apart before it runs anything.
    QTest::addColumn<QString>("elsewhere");  // "hold": another program holds the store
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("stored");
    const QString nothingDone = QStringLiteral("nothing was done to it");
    const QStringList both = {"One", "Two"};
    // The operator chose Two, the last update, logged at 02:00:00.
    QTest::newRow("deleted") << "DELETE FROM updates WHERE rowid = 2"
                             << changedElsewhere("deleted", "update", nothingDone)
                             << QStringList{"One"} << QStringList{"One"};
    // SQLite gives a new record the highest row id plus one, so after row 2 is deleted the next
    // update becomes row 2 again. It has the same description and path and differs in the other
    // two fields, so the window must compare those too before it deletes.
    QTest::newRow("its row id taken by the next update of the same file")
        << "DELETE FROM updates WHERE rowid = 2; INSERT INTO updates VALUES ('Two', "
           "'/bbs/two.txt', '9', '03/01/26 03:00:00')"
        << changedElsewhere("changed", "update", nothingDone) << both << both;
    QTest::newRow("held past the wait") << "hold" << busy("it was not removed") << both << both;
    // A box that ends in two line breaks is followed by the store's own message.
    QTest::newRow("the store refuses the delete")
        << "refuse"
        << "Removing the update failed, so nothing was changed.\n\n"
        << both << both;
    // "One" is deleted elsewhere and the chosen "Two" is untouched, so the removal goes ahead with
    // no box, and both the list and the table end up empty.
    QTest::newRow("another update deleted")
        << "DELETE FROM updates WHERE rowid = 1" << QString() << QStringList() << QStringList();
}

void TestViewers::othersChangeBeforeRemove() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, prompt);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, stored);
    Viewers program;
    program.add(names::updates, QStringLiteral("One"), QStringLiteral("/bbs/one.txt"));
    program.add(names::updates, QStringLiteral("Two"), QStringLiteral("/bbs/two.txt"),
                QStringLiteral("02/01/26 02:00:00"));
    program.open(names::updates);
    program.store.waitBriefly();
    // Row 1 is chosen while the store is still untouched; the change comes between the choice and
    // the press.
    program.choose(names::updates, 1);
    {
        // Held in an optional inside this block, so the hold ends with the block and the rest of
        // the test meets a free store.
        std::optional<testsupport::StoreHolder> holder;
        if (elsewhere == QLatin1String("hold")) {
            holder.emplace(program.store.storeFile());
        } else if (elsewhere == QLatin1String("refuse")) {
            // The connection then refuses writes but still reads, so the delete fails while the
            // choice can still be looked up. It is switched off again below for the other rows
            // too, where that changes nothing.
            program.store.db().exec(QStringLiteral("PRAGMA query_only = ON"));
        } else {
            program.store.byAnotherProgram(elsewhere);
        }
        program.button(names::updates, QStringLiteral("Command2"))->click();
        program.store.db().exec(QStringLiteral("PRAGMA query_only = OFF"));
    }
    QStringList boxes;
    for (const auto& message : std::as_const(program.system.messages)) {
        boxes << message.prompt;
        QCOMPARE(message.code, 48);
        QCOMPARE(message.title, QStringLiteral("Updates"));
    }
    // The store's own words after the two line breaks are not fixed, so a box that begins as
    // expected is cut down to the expected part. Another beginning, or a second box, is left as it
    // is and fails the comparison.
    if (prompt.endsWith(QLatin1String("\n\n")) && boxes.size() == 1 &&
        boxes.front().startsWith(prompt)) {
        boxes.front() = prompt;
    }
    QCOMPARE(boxes, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(program.entries(names::updates), entries);
    QStringList descs;
    for (const Row& update : program.updates()) {
        descs << update[0];
    }
    QCOMPARE(descs, stored);
    // In these two cases the choice must survive, so that the operator can simply try again; in
    // the others the window has let go of it, which is checked further down.
    if (elsewhere == QLatin1String("hold") || elsewhere == QLatin1String("refuse")) {
        // Nothing changed in the window either: pressed again once the store is free, it acts.
        QCOMPARE(program.label(QStringLiteral("Label2")), QStringLiteral("02/01/26"));
        QCOMPARE(program.pathBox(names::updates)->text(), QStringLiteral("/bbs/two.txt"));
        QVERIFY(program.button(names::updates, QStringLiteral("Command2"))->isEnabled());
        QVERIFY(program.button(names::updates, QStringLiteral("Command3"))->isEnabled());
        program.button(names::updates, QStringLiteral("Command2"))->click();
        QCOMPARE(program.entries(names::updates), QStringList{"One"});
        return;
    }
    // Whether the update was removed or found changed, the list has been read again, so the old
    // choice is cleared with its path, stamp and buttons.
    QCOMPARE(program.label(QStringLiteral("Label2")), QStringLiteral("Date"));
    QCOMPARE(program.label(QStringLiteral("Label3")), QStringLiteral("Time"));
    QVERIFY(program.pathBox(names::updates)->text().isEmpty());
    QVERIFY(!program.viewButton(names::updates)->isEnabled());
    QVERIFY(!program.button(names::updates, QStringLiteral("Command2"))->isEnabled());
}

void TestViewers::clickOnARecordChangedElsewhere_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("elsewhere");  // on the table, of the second record
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("entries");
    for (const QString& window : {names::allLinks, names::updates}) {
        const QString table = window == names::allLinks ? "link" : "updates";
        const QString desc = window == names::allLinks ? "Desc" : "desc";
        // %1 becomes the table and %2 its description column, which is spelt differently in the
        // two tables. The SQL is aimed at row id 2, the record behind list row 1.
        const auto row = [&](const char* name, const QString& sql, const char* what,
                             const QStringList& entries) {
            QTest::newRow(qPrintable(window + u' ' + QLatin1String(name)))
                << window << sql.arg(table, desc) << what << entries;
        };
        row("deleted", QStringLiteral("DELETE FROM %1 WHERE rowid = 2"), "deleted",
            {"One", "Three"});
        // The description is unchanged here, so the entry looks the same in the list. The path
        // alone is enough for the record to count as changed.
        row("path edited", QStringLiteral("UPDATE %1 SET path = '/moved' WHERE rowid = 2"),
            "changed", {"One", "Two", "Three"});
        row("description edited", QStringLiteral("UPDATE %1 SET %2 = 'Zwei' WHERE rowid = 2"),
            "changed", {"One", "Zwei", "Three"});
        row("every one deleted", QStringLiteral("DELETE FROM %1"), "deleted", {});
        // Row ids 2 and 3 are free after the delete, so "New" takes 2 and "Newer" takes 3. A
        // record is found under the chosen id, but it is another one, so the box says changed and
        // not deleted.
        row("deleted with the last, whose row id a new record takes",
            QStringLiteral("DELETE FROM %1 WHERE rowid >= 2; INSERT INTO %1 (%2, path) VALUES "
                           "('New', '/new'); INSERT INTO %1 (%2, path) VALUES ('Newer', '/newer')"),
            "changed", {"One", "New", "Newer"});
    }
}

void TestViewers::clickOnARecordChangedElsewhere() {
    QFETCH(QString, window);
    QFETCH(QString, elsewhere);
    QFETCH(QString, what);
    QFETCH(QStringList, entries);
    Viewers program;
    for (const char* desc : {"One", "Two", "Three"}) {
        program.add(window, QLatin1String(desc), QStringLiteral("/bbs/%1").arg(desc));
    }
    Form* form = program.open(window);
    // A first choice is made so that its path is on show; the failed second choice must clear it
    // and not leave it beside an unchosen list.
    program.choose(window, 0);
    program.store.byAnotherProgram(elsewhere);
    program.choose(window, 1);
    const QString noun = window == names::allLinks ? "link" : "update";
    // One box, even though the list is loaded again behind it.
    QCOMPARE(program.system.messages.size(), 1);
    QCOMPARE(program.system.messages.front().prompt,
             changedElsewhere(qPrintable(what), qPrintable(noun), "it was not chosen"));
    QCOMPARE(program.system.messages.front().code, 48);
    QCOMPARE(program.system.messages.front().title, form->windowTitle());
    QCOMPARE(program.entries(window), entries);
    QVERIFY(program.pathBox(window)->text().isEmpty());
    QVERIFY(!program.viewButton(window)->isEnabled());
    // The list is refreshed in the same window, not by opening a new one.
    QCOMPARE(program.loaded(window), form);
    if (entries.isEmpty()) {
        return;
    }
    // The reloaded list maps each entry to its record again.
    program.choose(window, static_cast<int>(entries.size()) - 1);
    QCOMPARE(program.system.messages.size(), 1);
    const auto paths = program.store.rows(window == names::allLinks ? "link" : "updates", {"path"});
    QCOMPARE(program.pathBox(window)->text(), paths.back().front());
    QVERIFY(program.viewButton(window)->isEnabled());
}

void TestViewers::heldStoreWaitsWithTheWindowPainting_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");  // what the operator's window does while the store is held
    for (const QString& window : {names::allLinks, names::updates}) {
        // The first load and the click both read; the remove, which only Updates has, also writes,
        // so both kinds of wait are covered.
        QTest::newRow(qPrintable(window + QStringLiteral(" first load"))) << window << "load";
        QTest::newRow(qPrintable(window + QStringLiteral(" click"))) << window << "click";
    }
    QTest::newRow("updates remove") << names::updates << "remove";
}

void TestViewers::heldStoreWaitsWithTheWindowPainting() {
    QFETCH(QString, window);
    QFETCH(QString, action);
    Viewers program;
    // More records than one read of the store takes ahead.
    constexpr int kRecords = 2500;
    program.addMany(window, kRecords);
    const bool load = action == QLatin1String("load");
    if (load) {
        // The first tick comes from the event loop, once the store is held.
        program.mainButton(window == names::allLinks ? "Command1" : "Command2")->click();
    } else {
        program.open(window);
        // For the remove row this is the record that will go, so "Record 1" is missing afterwards.
        program.choose(window, 0);
        // A window that is not yet on screen gets no paint events, and the hold below would then
        // not end.
        QVERIFY(QTest::qWaitForWindowExposed(program.loaded(window)));
    }
    ListBox* list = program.list(window);

    // Another program holds the store; the window is asked to repaint every few milliseconds,
    // and the hold ends once it has painted a few times.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    list->viewport()->installEventFilter(&paints);
    // Built in place in the optional, so that reset() ends the hold from inside the timer's
    // function.
    std::optional<testsupport::StoreHolder> holder(std::in_place, program.store.storeFile());
    QTimer repaint;
    repaint.setInterval(10);
    // This runs only if events are handled during the wait. If the window blocked instead, no
    // paint would be counted and the hold would not be let go, so the step would end in a busy box
    // and the checks below would fail.
    connect(&repaint, &QTimer::timeout, list, [&] {
        if (paints.count >= 3) {
            holder.reset();
            repaint.stop();
            return;
        }
        list->viewport()->update();
    });
    repaint.start();

    if (load) {
        // Nothing ticks the timer by hand here: QTRY_COMPARE runs the event loop until the
        // window's own first tick has loaded the list.
        QTRY_COMPARE(static_cast<ui::ViewerWindow*>(program.loaded(window))->ListPending, 2);
    } else if (action == QLatin1String("click")) {
        // The last row is chosen, a record different from the one already shown, so the store has
        // to be read while it is held.
        program.choose(window, kRecords - 1);
    } else {
        program.button(window, QStringLiteral("Command2"))->click();
    }
    // The hold ended during the wait, so the window's step went on as with a free store.
    QVERIFY(!holder.has_value());
    QVERIFY(program.system.messages.isEmpty());
    // After a removal 2499 are left, otherwise 2500; list and table must agree on it.
    const int left = action == QLatin1String("remove") ? kRecords - 1 : kRecords;
    QCOMPARE(list->ListCount(), left);
    QCOMPARE(program.store.rows(window == names::allLinks ? "link" : "updates", {"path"}).size(),
             static_cast<std::size_t>(left));
    // Entry k stands for slot k + 1 and record k, past the first reads ahead too.
    const int first = action == QLatin1String("remove") ? 2 : 1;
    QCOMPARE(list->List(0), QStringLiteral("Record %1").arg(first));
    QCOMPARE(list->List(left - 1), QStringLiteral("Record %1").arg(kRecords));
    program.choose(window, 1999);
    QCOMPARE(program.pathBox(window)->text(), QStringLiteral("/files/%1.txt").arg(1999 + first));
    QVERIFY(program.viewButton(window)->isEnabled());
    QVERIFY(program.system.messages.isEmpty());
}

// All Link's opens its record set as it loads, before it is on the screen and with nothing
// written first: a store that another program holds then must not stop the windows painting.
void TestViewers::openingWaitsForAHeldStoreWithTheWindowsPainting() {
    Viewers program;
    program.addMany(names::allLinks, 3);
    // Fetched before the store is held, so the start of the main window is over and the wait
    // measured below belongs to the click alone.
    QPushButton* pressed = program.mainButton("Command1");
    // Another window stays on screen: the main window hides and All Link's is not shown yet.
    QWidget onScreen;
    onScreen.show();
    // Only an exposed window is painted, so without this the count could stay at zero for a reason
    // other than blocking.
    QVERIFY(QTest::qWaitForWindowExposed(&onScreen));
    {
        testsupport::RepaintWatcher watcher(&onScreen);
        // Made after the watcher, so repaints are being counted for as long as the store is held.
        const testsupport::HoldLetGoLater hold(program.store.storeFile(), 300);
        pressed->click();
        // The click returns when the window is open. The hold being over by then shows that
        // opening did wait for the store and did not slip past it.
        QVERIFY(!hold.isHeld());
        // Paints can only mount up if events were handled during the wait; a blocked thread would
        // leave the count near zero.
        QVERIFY2(watcher.paints >= 10, qPrintable(QString::number(watcher.paints)));
    }
    Form* form = program.loaded(names::allLinks);
    QVERIFY(form != nullptr && form->isVisible());
    // The list comes with the window's own first tick, so it is awaited; its three records show
    // that the wait cost no data.
    QTRY_COMPARE(program.list(names::allLinks)->ListCount(), 3);
    QVERIFY(program.system.messages.isEmpty());
}

// Brings up a QApplication before the tests, which the widgets and the clicks on them need.
QTEST_MAIN(TestViewers)
#include "tst_viewers.moc"
