/*
 * Runs the main window against a real store file and a faked system, and checks what a user, the
 * desktop or another program would notice. A test builds a Program, shows the window through its
 * registry, clicks buttons or emits timer ticks by hand, and then reads captions, rows of the
 * "updates" table, the "ny" flag and what the fake system recorded. The window has to be loaded
 * before its buttons, strip or timers are looked up, since those helpers go through the registry.
 * Tests about waiting, painting or watching also run the real event loop, while a second
 * connection, a slow disk or another process gets in the way.
 */
#include <SQLiteCpp/Database.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <thread>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/HandlerScope.h"
#include "store/MoreOptions.h"
#include "support/EventLoop.h"
#include "support/FakeSystem.h"
#include "support/ProgramFixture.h"
#include "support/QueuedInput.h"
#include "support/RepaintWatcher.h"
#include "support/StoreFixture.h"
#include "ui/WindowNames.h"
#include "ui/main/DesktopRequestHandlers.h"
#include "ui/main/MainWindow.h"
#include "ui/main/UnseenUpdates.h"
#include "watch/SettleTimes.h"
#include "watch/WatchStatus.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets the same environment as the test.
extern char** environ;

using platform::forms::Form;
using platform::forms::FormRegistry;
using platform::forms::Timer;
using platform::forms::twipsRect;
using testsupport::RepaintWatcher;
using testsupport::StoreFixture;
using ui::MainWindow;

namespace {

// A stand-in for a window the main window opens: it notes whether the main window was still
// on screen when it loaded, and goes back as every window does.
class ProbeWindow : public Form {
public:
    // Keeps a reference to the caller's flag, not a copy, so the answer can still be read after
    // this window has been unloaded and deleted.
    ProbeWindow(FormRegistry& registry, const QString& name, platform::System& system,
                bool& mainShownAtLoad)
        : Form(registry, name, system), m_mainShownAtLoad(mainShownAtLoad) {}

protected:
    // Writes false in two cases: the main window is loaded but hidden, or it is not loaded at all
    // and the lookup gives null. The null test has to come first.
    void Form_Load() override {
        Form* main = registry().loaded(ui::windows::main);
        m_mainShownAtLoad = main != nullptr && main->isVisible();
    }
    // Closing the probe ends up here, so a test that calls close() on it finds the main window
    // shown again afterwards, loaded afresh if it had been unloaded.
    void Form_Unload() override { registry().BackToMain(this); }

private:
    bool& m_mainShownAtLoad;
};

// One run of the program. Members are destroyed in reverse order, so the registry, declared after
// the store, the system and the two states its windows refer to, goes before them. Keep that order
// when adding a member that a window uses.
struct Program {
    explicit Program(bool withOtherWindows = false) {
        // Each load makes a new MainWindow on the same store, system, unseen updates and watch
        // status, so those four carry over when the window is unloaded and loaded again. The
        // factory holds "this", so a Program must stay at the address where it was built.
        windows.define(ui::windows::main, [this](FormRegistry& r) {
            return new MainWindow(r, store.db(), system, unseen, watchStatus);
        });
        // Without these definitions the buttons that open other windows are disabled, so a test
        // that presses one of them asks for Program(true).
        if (withOtherWindows) {
            for (const QString& name :
                 {ui::windows::allLinks, ui::windows::updates, ui::windows::linkMenu,
                  ui::windows::help, ui::windows::config}) {
                // The name is captured by value because the loop variable is gone by the time the
                // registry calls the factory.
                windows.define(name, [this, name](FormRegistry& r) {
                    return new ProbeWindow(r, name, system, mainShownAtProbeLoad);
                });
            }
        }
    }
    // The cast holds because the factory defined under this name returns a MainWindow.
    MainWindow* start() { return static_cast<MainWindow*>(windows.show(ui::windows::main)); }
    // Null while the main window is unloaded. The helpers below use the result unchecked, so call
    // them only while it is loaded.
    MainWindow* main() const { return static_cast<MainWindow*>(windows.loaded(ui::windows::main)); }
    QPushButton* button(const QString& name) const { return main()->findChild<QPushButton*>(name); }
    QString strip() const { return main()->findChild<QLabel*>(QStringLiteral("lb_text"))->text(); }
    // Emits the timer's signal directly, so a test need not wait out the interval and can read the
    // result on the next line. The real timers go on by themselves whenever a test runs the event
    // loop, which is why tests that count exactly may stop one first.
    void tick(const QString& timer, int times = 1) const {
        for (int i = 0; i < times; ++i) {
            emit main()->findChild<Timer*>(timer)->tick();
        }
    }
    // The flag as the store has it now: "2" while updates are waiting to be seen, "1" once they
    // have been.
    QString ny() { return store.single(QStringLiteral("temp"), QStringLiteral("ny")); }

    StoreFixture store;
    testsupport::FakeSystem system;
    // Kept outside the window so that the count of unseen updates survives an unload, as
    // notificationCountsTheUpdatesNotYetSeen checks.
    ui::UnseenUpdates unseen;
    watch::WatchStatus watchStatus;
    FormRegistry windows{ui::windows::main};
    // Starts true, so a check that it is false passes only if a probe window really loaded and
    // found the main window gone or hidden.
    bool mainShownAtProbeLoad = true;
};

// A deferred delete normally waits for the event loop. Sending those events here deletes the
// unloaded windows at once, so that a QPointer to one turns null before the test looks at it.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Notice changes at once" on, as saved in the store, with a linked file "a.log" of 2 bytes.
QString watchOn(Program& program) {
    // Call it before start(), as its users do, so that the window loads with the option on. The
    // saved length "2" equals the file's size, so the first pass logs nothing and a later row can
    // only come from a change made by the test.
    store::writeMoreOptions(program.store.db(), {{store::findMoreOption(store::option::watch), 1}});
    const QString path = program.store.makeFile(QStringLiteral("a.log"), 2);
    program.store.addLink(QStringLiteral("A"), path, QStringLiteral("2"));
    return path;
}

// Grows the file in place. The QFile closes as it goes out of scope, so the bytes have been handed
// to the file system on return: "more\n" takes a file of 2 bytes to 7.
void append(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(text);
}

// Counts rows in the store itself, so it shows what was logged and not merely what the window
// says.
std::size_t updatesLogged(Program& program) {
    return program.store.rows(QStringLiteral("updates"), {"desc"}).size();
}

// The longest time a change may take to settle, plus 3 s of slack for a busy machine. It is an
// upper limit for the QTRY macros, which go on as soon as their condition holds, so a larger value
// slows down failing runs only.
constexpr int kSettledMs = watch::SettleTimes::kLongestMs + 3000;

}  // namespace

// Qt Test runs these private slots in the order they are declared. A slot ending in "_data" fills
// a table, and the test of the same name then runs once for each row. No state is shared between
// tests, as each builds its own Program.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAsLoaded();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void firstScheduleTickChecksWithoutAClick();
    void bannerCyclesTwelveSteps();
    void captionCyclesOnlyWhileMinimised();
    void newUpdatesBlinkWhileTheFlagIsTwo();
    void updateNowRunsAPassEachTime();
    void scanModeMinimisesAndTheWatchGoesOn();
    void popUpRestoresTheMinimisedWindow();
    void exitEndsWithoutUnloading_data();
    void exitEndsWithoutUnloading();
    void closeBoxUnloadsAndEndsTheProgram();
    void escapeLeavesTheMainWindowLoaded();
    void windowButtonsWaitForTheirWindows();
    void viewersHideAndComeBackWithoutANewLoad();
    void viewUpdatesMarksTheUpdatesSeen();
    void editingWindowsUnloadAndComeBackWithANewPass();
    void storeFailuresGetAMessageAndChangeNothingElse();
    void windowPaintsWhileAPassWaits_data();
    void windowPaintsWhileAPassWaits();
    void clickDuringAPassIsHandledOnceAfterIt();
    void alertReachesTheDesktop_data();
    void alertReachesTheDesktop();
    void notificationCountsTheUpdatesNotYetSeen();
    void attentionOnlyWhileNoWindowIsActive();
    void trayFollowsTheFlag();
    void blinkKeepsTheFlagWhileAnotherProgramHoldsTheStore();
    void blinkSeesAnotherProcessWriteTheFlagAtTheNextTick_data();
    void blinkSeesAnotherProcessWriteTheFlagAtTheNextTick();
    void viewUpdatesWaitsForAHeldStoreWithTheWindowPainting_data();
    void viewUpdatesWaitsForAHeldStoreWithTheWindowPainting();
    void desktopViewUpdatesFromEveryWindow_data();
    void desktopViewUpdatesFromEveryWindow();
    void desktopViewUpdatesInsideAHandlerOnlyShows();
    void desktopShowsTheCurrentWindow();
    void theWatchRunsWhileTheWindowIsLoaded_data();
    void theWatchRunsWhileTheWindowIsLoaded();
    void theWatchWaitsForAnOpenBox();
    void aMissingLinkIsNotifiedOnceBesideTheUpdates();
};

// Checks the state straight after loading, before a timer has been ticked by hand. Other tests
// rely on these starting values to tell a fresh window from one that was only hidden.
void TestMainWindow::windowAsLoaded() {
    Program program;
    MainWindow* main = program.start();
    QCOMPARE(main->objectName(), QStringLiteral("main"));
    QCOMPARE(main->windowTitle(), QStringLiteral("Morvick Viewer V3.0"));
    QCOMPARE(main->size(), platform::forms::twipsSize(5055, 2370));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(main->minimumSize(), main->maximumSize());
    QVERIFY(!(main->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(main->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(main->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(main->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(!main->windowIcon().isNull());
    QVERIFY(main->windowIcon().pixmap(64).toImage().hasAlphaChannel());

    // Compares the frame, title bar included, so the window as the user sees it is centred and not
    // just its inner area.
    QCOMPARE(main->frameGeometry(), testsupport::centredFrame(main->size()));

    auto* strip = main->findChild<QLabel*>(QStringLiteral("lb_text"));
    // This text stays until the first Timer1 tick, so finding it again later is a sign of a new
    // load.
    QCOMPARE(strip->text(), QStringLiteral("Loading data"));
    QCOMPARE(strip->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(strip->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(strip->alignment(), Qt::AlignCenter);
    QVERIFY(strip->frameShape() == QFrame::Box);

    auto* banner = main->findChild<QLabel*>(QStringLiteral("Image1"));
    QCOMPARE(banner->pixmap().size(), QSize(390, 34));
    QVERIFY(banner->hasScaledContents());

    // Intervals in milliseconds. The tests tick by hand, so this is the place where a changed
    // interval would be noticed.
    const QHash<QString, int> intervals = {
        {"Timer1", 6000}, {"Timer2", 2000}, {"Timer3", 900}, {"Timer4", 250}};
    for (auto it = intervals.begin(); it != intervals.end(); ++it) {
        auto* timer = main->findChild<Timer*>(it.key());
        QCOMPARE(timer->interval(), it.value());
        QVERIFY(timer->isTicking());
    }
    // These count from 1, not 0. The first Timer3 tick moves FirstCheckPending to 2, a pass that
    // logs something moves UpdatesFound to 2, and the first Timer1 tick moves BannerStep to 2.
    QCOMPARE(main->schedule.FirstCheckPending, 1);
    QCOMPARE(main->check.UpdatesFound, 1);
    QCOMPARE(main->BannerStep, 1);
}

// Places are in twips, relative to the parent. The buttons form a grid with columns 1680 apart
// (120, 1800, 3480) and rows 480 apart (720, 1200, 1680); the third column has no button in its
// middle row. An empty caption means that the row checks the place alone.
void TestMainWindow::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Frame1") << "Frame1" << twipsRect(0, 0, 5055, 2175) << "";
    QTest::newRow("Image1") << "Image1" << twipsRect(120, 120, 4815, 510) << "";
    QTest::newRow("Command1") << "Command1" << twipsRect(120, 720, 1455, 375) << "View All links";
    QTest::newRow("Command2") << "Command2" << twipsRect(120, 1200, 1455, 375) << "View Updates";
    QTest::newRow("Command3") << "Command3" << twipsRect(120, 1680, 1455, 375) << "Links Menu";
    QTest::newRow("Command4") << "Command4" << twipsRect(1800, 720, 1455, 375) << "Update Now";
    QTest::newRow("Command7") << "Command7" << twipsRect(1800, 1200, 1455, 375) << "Help";
    QTest::newRow("Command8") << "Command8" << twipsRect(1800, 1680, 1455, 375) << "Scan Mode";
    QTest::newRow("Command9") << "Command9" << twipsRect(3480, 720, 1455, 375) << "Config";
    QTest::newRow("Command12") << "Command12" << twipsRect(3480, 1680, 1455, 375) << "Exit";
    QTest::newRow("lb_text") << "lb_text" << twipsRect(0, 2160, 5055, 225) << "Loading data";
}

void TestMainWindow::controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    Program program;
    MainWindow* main = program.start();
    // Looked up as a plain QWidget because the rows mix buttons, labels and a frame; the casts
    // below decide which caption check applies.
    auto* control = main->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), place);
    // True only if the parents are visible as well, so a control inside a hidden frame would fail
    // here.
    QVERIFY(control->isVisible());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Nothing of the caption is cut off.
        QVERIFY(button->fontMetrics().horizontalAdvance(caption) < button->width() - 8);
    } else if (auto* label = qobject_cast<QLabel*>(control); label && !caption.isEmpty()) {
        QCOMPARE(label->text(), caption);
    }
}

// The file has 4 bytes and the link was saved with 1, so the first tick logs one update and sets
// the flag to "2". Three more ticks must leave it at that one row.
void TestMainWindow::firstScheduleTickChecksWithoutAClick() {
    Program program;
    program.store.addLink(QStringLiteral("News"),
                          program.store.makeFile(QStringLiteral("n.txt"), 4), QStringLiteral("1"));
    program.start();
    program.tick(QStringLiteral("Timer3"));
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QCOMPARE(program.ny(), QStringLiteral("2"));
    program.tick(QStringLiteral("Timer3"), 3);
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
}

void TestMainWindow::bannerCyclesTwelveSteps() {
    Program program;
    program.start();
    QStringList shown;
    // Thirteen ticks for twelve steps: the last one shows that the cycle wraps to the title. The
    // title takes steps 1, 2 and 6, the credits 3 to 5, and web, mail and board two steps each.
    for (int i = 0; i < 13; ++i) {
        program.tick(QStringLiteral("Timer1"));
        shown << program.strip();
    }
    const QString title = QStringLiteral("Morvick Viewer V3.0 from Taskerel's");
    const QString credits = QStringLiteral("Programmer : The Taskerel team");
    const QString web = QStringLiteral("WWW : www.taskerel.example");
    const QString mail = QStringLiteral("E-Mail : morvick@taskerel.example");
    const QString board = QStringLiteral("BBS : Taskerel's Board 555-0142");
    QCOMPARE(shown, (QStringList{title, title, credits, credits, credits, title, web, web, mail,
                                 mail, board, board, title}));
}

void TestMainWindow::captionCyclesOnlyWhileMinimised() {
    Program program;
    MainWindow* main = program.start();
    // A step with a caption of its own, so that a tick which ignored the window's state would show
    // in both the title and the step. While the window is not minimised, neither may move.
    main->CaptionStep = 4;
    program.tick(QStringLiteral("Timer2"));
    QCOMPARE(main->windowTitle(), QStringLiteral("Morvick Viewer V3.0"));
    QCOMPARE(main->CaptionStep, 4);

    // The cycle has seven steps. Eight ticks from step 1 therefore end on the first caption again
    // and leave the step at 2, which the check after the list confirms.
    main->CaptionStep = 1;
    program.button(QStringLiteral("Command8"))->click();
    QStringList captions;
    for (int i = 0; i < 8; ++i) {
        program.tick(QStringLiteral("Timer2"));
        captions << main->windowTitle();
    }
    QCOMPARE(captions,
             (QStringList{"Morvick Viewer V3.0", "Is in Scan mode Now", "You can config it",
                          "to Popup on updates", "and/or beep on updates.", "Taskerel's",
                          "Taskerel's", "Morvick Viewer V3.0"}));
    QCOMPARE(main->CaptionStep, 2);
    // The ninth tick moves the step from 2 to 3 and leaves a scan mode caption in the title. The
    // tick after the restore must put the normal title back without moving the step.
    program.tick(QStringLiteral("Timer2"));
    main->setWindowStateNormal();
    program.tick(QStringLiteral("Timer2"));
    QCOMPARE(main->windowTitle(), QStringLiteral("Morvick Viewer V3.0"));
    QCOMPARE(main->CaptionStep, 3);  // the cycle goes on from there next time
}

// The first three ticks come with nothing new and must not touch the caption. The pass then finds
// 2 bytes against a saved 0 and sets the flag, and from there each tick swaps the text with an
// empty caption.
void TestMainWindow::newUpdatesBlinkWhileTheFlagIsTwo() {
    Program program;
    program.store.addLink(QStringLiteral("L"), program.store.makeFile(QStringLiteral("l.txt"), 2),
                          QStringLiteral("0"));
    program.start();
    QPushButton* viewUpdates = program.button(QStringLiteral("Command2"));
    program.tick(QStringLiteral("Timer4"), 3);
    QCOMPARE(viewUpdates->text(), QStringLiteral("View Updates"));
    program.button(QStringLiteral("Command4"))->click();
    QStringList blink;
    for (int i = 0; i < 4; ++i) {
        program.tick(QStringLiteral("Timer4"));
        blink << viewUpdates->text();
    }
    QCOMPARE(blink, (QStringList{"New Updates", "", "New Updates", ""}));

    // Once the flag is back at 1, the button keeps the caption it had.
    program.tick(QStringLiteral("Timer4"));
    // The fifth tick has just shown the text again. Three more ticks would end on an empty caption
    // if the button were still blinking, so an odd number is needed here: after two or four, a
    // running blink would look the same as a stopped one.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '1'"));
    program.tick(QStringLiteral("Timer4"), 3);
    QCOMPARE(viewUpdates->text(), QStringLiteral("New Updates"));
}

// The first click finds the saved length 2 unchanged and logs nothing. After the file grows to 5,
// the second click logs one row, and the third must not log the same change again, which it would
// if the pass did not save the length it had found.
void TestMainWindow::updateNowRunsAPassEachTime() {
    Program program;
    const QString path = program.store.makeFile(QStringLiteral("l.txt"), 2);
    program.store.addLink(QStringLiteral("L"), path, QStringLiteral("2"));
    program.start();
    QPushButton* updateNow = program.button(QStringLiteral("Command4"));
    updateNow->click();
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 0u);
    program.store.makeFile(QStringLiteral("l.txt"), 5);
    updateNow->click();
    updateNow->click();
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QVERIFY(program.main()->isVisible());
}

// Scan mode is the window minimised with its work going on, so the four timers have to keep
// ticking.
void TestMainWindow::scanModeMinimisesAndTheWatchGoesOn() {
    Program program;
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command8"))->click();
    QVERIFY(main->isWindowMinimised());
    for (const char* timer : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        QVERIFY(main->findChild<Timer*>(QLatin1String(timer))->isTicking());
    }
}

void TestMainWindow::popUpRestoresTheMinimisedWindow() {
    Program program;
    // With "pou" at "1" an update brings the minimised window back. The link's saved length is 0
    // and its file has 2 bytes, so the first Timer3 tick is sure to find one.
    program.store.setOption(QStringLiteral("pou"), QStringLiteral("1"));
    program.store.addLink(QStringLiteral("L"), program.store.makeFile(QStringLiteral("l.txt"), 2),
                          QStringLiteral("0"));
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command8"))->click();
    program.tick(QStringLiteral("Timer3"));
    QVERIFY(!main->isWindowMinimised());
    QVERIFY(main->isVisible());
    QCOMPARE(program.system.beeps, 6);
}

void TestMainWindow::exitEndsWithoutUnloading_data() {
    QTest::addColumn<bool>("fromTray");
    QTest::newRow("Exit") << false;
    QTest::newRow("the tray's Exit") << true;
}

// Runs the real event loop, since ending the program means leaving that loop. The two rows reach
// the same end through the button and through the request that the tray sends.
void TestMainWindow::exitEndsWithoutUnloading() {
    QFETCH(bool, fromTray);
    Program program(true);
    // Gives the fake system the callbacks a desktop would call; the test then calls them through
    // system.desktop.
    program.system.takeDesktopRequests(ui::desktopRequests(program.windows));
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command1"))->click();  // another window is loaded too
    // Opening the other window hid this one. It is shown again so that the last check, that it is
    // not visible, says something about the exit.
    main->show();
    // Queued so that it runs inside exec() below. A call to exit before the loop has started would
    // have no effect, and the loop would then go on running.
    QTimer::singleShot(0, main, [&] {
        if (fromTray) {
            program.system.desktop.exitProgram();
        } else {
            program.button(QStringLiteral("Command12"))->click();
        }
    });
    // A time limit: if the exit does not end the loop within 5 s, this ends it with 99, and the
    // comparison with 0 fails instead of the test hanging.
    QTimer standIn;
    connect(&standIn, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    standIn.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    // No unload ran: both windows are still loaded as the program ends.
    QVERIFY(program.windows.isLoaded(ui::windows::main));
    QVERIFY(program.windows.isLoaded(ui::windows::allLinks));
    QVERIFY(!main->isVisible());
}

void TestMainWindow::closeBoxUnloadsAndEndsTheProgram() {
    Program program;
    QSignalSpy noWindow(&program.windows, &FormRegistry::noWindowLoaded);
    // The window is unloaded by the time close() returns, whereas the registry's signal is given
    // time to arrive through the event loop.
    program.start()->close();
    QVERIFY(!program.windows.isLoaded(ui::windows::main));
    QTRY_COMPARE(noWindow.count(), 1);
}

void TestMainWindow::escapeLeavesTheMainWindowLoaded() {
    // Escape goes back here from every other window; a second press must not end the watch.
    Program program;
    const QString path = program.store.makeFile(QStringLiteral("l.txt"), 2);
    program.store.addLink(QStringLiteral("L"), path, QStringLiteral("2"));
    QSignalSpy noWindow(&program.windows, &FormRegistry::noWindowLoaded);
    MainWindow* main = program.start();
    // Key presses go by focus, and a widget has the focus only in the active window.
    QApplication::setActiveWindow(main);
    QPushButton* updateNow = program.button(QStringLiteral("Command4"));
    // Escape is tried on the window itself and on a button inside it, as the key reaches the
    // window by a different way in each case.
    for (QWidget* focus : {static_cast<QWidget*>(main), static_cast<QWidget*>(updateNow)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(program.windows.isLoaded(ui::windows::main));
        QVERIFY(main->isVisible());
    }
    QCOMPARE(noWindow.count(), 0);
    // The other keys still reach the window: Enter presses the focused "Update Now".
    program.store.makeFile(QStringLiteral("l.txt"), 5);
    // The focus is still on "Update Now" from the loop's last round. The file now has 5 bytes
    // against the saved 2, so a row appears only if the key really started a pass.
    QTest::keyClick(updateNow, Qt::Key_Return);
    QTRY_COMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
}

// Compares two programs that differ only in whether the other windows are defined. The first list
// holds the buttons that open a window, the second those that work without one.
void TestMainWindow::windowButtonsWaitForTheirWindows() {
    Program without;
    without.start();
    Program with(true);
    with.start();
    for (const char* name : {"Command1", "Command2", "Command3", "Command7", "Command9"}) {
        QVERIFY2(!without.button(QLatin1String(name))->isEnabled(), name);
        QVERIFY2(with.button(QLatin1String(name))->isEnabled(), name);
    }
    for (const char* name : {"Command4", "Command8", "Command12"}) {
        QVERIFY2(without.button(QLatin1String(name))->isEnabled(), name);
    }
}

void TestMainWindow::viewersHideAndComeBackWithoutANewLoad() {
    const QHash<QString, QString> viewers = {{"Command1", ui::windows::allLinks},
                                             {"Command7", ui::windows::help}};
    for (auto it = viewers.begin(); it != viewers.end(); ++it) {
        Program program(true);
        MainWindow* main = program.start();
        // The two ticks move FirstCheckPending and BannerStep from 1 to 2. A window loaded anew
        // would be back at 1, so finding 2 at the end shows that this one was only hidden.
        program.tick(QStringLiteral("Timer3"));
        program.tick(QStringLiteral("Timer1"));
        program.button(it.key())->click();
        QVERIFY(!program.mainShownAtProbeLoad);
        QCOMPARE(program.main(), main);
        QVERIFY(!main->isVisible());
        // The schedule has to go on behind the viewer, or links would not be checked while someone
        // reads it.
        QVERIFY(main->findChild<Timer*>(QStringLiteral("Timer3"))->isTicking());
        program.windows.loaded(it.value())->close();
        QCOMPARE(program.main(), main);
        QVERIFY(main->isVisible());
        QCOMPARE(main->schedule.FirstCheckPending, 2);
        QCOMPARE(main->BannerStep, 2);
    }
}

void TestMainWindow::viewUpdatesMarksTheUpdatesSeen() {
    Program program(true);
    // Set before the window loads, so this part covers updates left over from an earlier run.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command2"))->click();
    QCOMPARE(program.ny(), QStringLiteral("1"));
    QVERIFY(!program.mainShownAtProbeLoad);
    QVERIFY(program.windows.loaded(ui::windows::updates)->isVisible());
    program.windows.loaded(ui::windows::updates)->close();

    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    // Two ticks, so the caption is caught on its empty half. It has to be empty still after the
    // viewer closes, because the window comes back as it was left and is not loaded again.
    program.tick(QStringLiteral("Timer4"), 2);
    QCOMPARE(program.button(QStringLiteral("Command2"))->text(), QString());
    program.button(QStringLiteral("Command2"))->click();
    QCOMPARE(program.ny(), QStringLiteral("1"));
    program.windows.loaded(ui::windows::updates)->close();
    QCOMPARE(program.main(), main);
    QCOMPARE(program.button(QStringLiteral("Command2"))->text(), QString());
}

// Links Menu and Config change what the main window works from, so here it is unloaded, not
// hidden, and returns as a new window with a new first pass. Compare
// viewersHideAndComeBackWithoutANewLoad.
void TestMainWindow::editingWindowsUnloadAndComeBackWithANewPass() {
    for (const char* command : {"Command3", "Command9"}) {
        Program program(true);
        const QString path = program.store.makeFile(QStringLiteral("l.txt"), 2);
        program.store.addLink(QStringLiteral("L"), path, QStringLiteral("2"));
        // A QPointer, because the window is deleted during the test and the pointer has to turn
        // null then.
        QPointer<MainWindow> first = program.start();
        program.tick(QStringLiteral("Timer3"));
        program.tick(QStringLiteral("Timer1"));
        program.button(QLatin1String(command))->click();
        QVERIFY(!program.windows.isLoaded(ui::windows::main));
        // The unloaded window exists until its deferred delete is carried out, so its timer can
        // still be looked at here. It must have stopped already, or a tick could run on a window
        // that is going away.
        QVERIFY(!first->findChild<Timer*>(QStringLiteral("Timer3"))->isTicking());
        flushDeletes();
        QVERIFY(first.isNull());

        // Changed while no main window is loaded, from 2 bytes to 7. Loading alone must not log
        // it; the new window's first Timer3 tick must.
        program.store.makeFile(QStringLiteral("l.txt"), 7);
        const QString opened = QLatin1String(command) == QLatin1String("Command3")
                                   ? ui::windows::linkMenu
                                   : ui::windows::config;
        program.windows.loaded(opened)->close();
        MainWindow* again = program.main();
        QVERIFY(again != nullptr && again->isVisible());
        QCOMPARE(program.strip(), QStringLiteral("Loading data"));
        QCOMPARE(again->schedule.FirstCheckPending, 1);
        QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 0u);
        program.tick(QStringLiteral("Timer3"));
        QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    }
}

void TestMainWindow::storeFailuresGetAMessageAndChangeNothingElse() {
    Program program(true);
    program.store.addLink(QStringLiteral("L"), program.store.makeFile(QStringLiteral("l.txt"), 2),
                          QStringLiteral("0"));
    // Takes away the flag's record but leaves its table, so reads work and find nothing. Loading
    // the window has to put up with that without a message.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("DELETE FROM temp"));
    MainWindow* main = program.start();
    QVERIFY(program.system.messages.isEmpty());

    program.button(QStringLiteral("Command2"))->click();
    // The flag cannot be set to seen, so the click reports it and stops there: the main window
    // stays and the viewer is not opened.
    QCOMPARE(program.system.messages.size(), 1);
    QCOMPARE(program.system.messages.front().code, 48);
    QVERIFY(main->isVisible());
    QVERIFY(!program.windows.isLoaded(ui::windows::updates));

    // The pass logs what it finds; only its alert waits for the flag's record.
    program.button(QStringLiteral("Command4"))->click();
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QCOMPARE(main->check.UpdatesFound, 2);
    // Without a record there is no flag to read as "2", so the button must not start to blink
    // although the pass did find an update.
    program.tick(QStringLiteral("Timer4"), 2);
    QCOMPARE(program.button(QStringLiteral("Command2"))->text(), QStringLiteral("View Updates"));

    // A table that has gone by the time the window loads: one message, and the window works.
    main->close();
    program.store.exec(QStringLiteral("ops"), QStringLiteral("DROP TABLE ops"));
    program.start();
    // One message more than after the first click. The pass and the ticks in between therefore
    // raised none of their own, and the load raised one for the table that is gone.
    QCOMPARE(program.system.messages.size(), 2);
    QVERIFY2(program.system.messages.back().prompt.contains(QStringLiteral("ops")),
             qPrintable(program.system.messages.back().prompt));
    program.tick(QStringLiteral("Timer3"), 2);
    program.button(QStringLiteral("Command4"))->click();
    QVERIFY(program.main()->isVisible());
}

void TestMainWindow::windowPaintsWhileAPassWaits_data() {
    QTest::addColumn<bool>("storeHeld");  // or else the disk is slow
    QTest::newRow("slow disk") << false;
    QTest::newRow("store held by another program") << true;
}

// The pass is held up for about 400 ms in two ways, and the window must go on painting all the
// while. The click returns once the pass is over, so its results can be read on the lines after
// it.
void TestMainWindow::windowPaintsWhileAPassWaits() {
    QFETCH(bool, storeHeld);
    Program program;
    program.store.addLink(QStringLiteral("L"), program.store.makeFile(QStringLiteral("l.txt"), 4),
                          QStringLiteral("1"));
    MainWindow* main = program.start();
    // A window that is not yet exposed gets no paint events, and the count below would then mean
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(main));
    SQLite::Database other(program.store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    if (storeHeld) {
        // Takes SQLite's write lock at once, without waiting for a first write. The commit comes
        // from a timer, so it can only run if the event loop is served while the click waits.
        other.exec("BEGIN IMMEDIATE");
        QTimer::singleShot(400, [&] { other.exec("COMMIT"); });
    } else {
        // The sleep blocks the thread that measures the file. On the window's own thread it would
        // stop the painting, which is what the count of paints would show.
        program.system.beforeFileLength = [](const QString&) { QThread::msleep(400); };
    }
    RepaintWatcher watcher(main);
    program.button(QStringLiteral("Command4"))->click();  // "Update Now"
    // Ten paints in some 400 ms is one every 40 ms: few enough for a slow machine, yet far more
    // than a blocked window could manage.
    QVERIFY2(watcher.paints >= 10, qPrintable(QString::number(watcher.paints)));
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QCOMPARE(program.ny(), QStringLiteral("2"));
}

void TestMainWindow::clickDuringAPassIsHandledOnceAfterIt() {
    Program program;
    program.store.addLink(QStringLiteral("L"), program.store.makeFile(QStringLiteral("l.txt"), 4),
                          QStringLiteral("4"));
    MainWindow* main = program.start();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    int passes = 0;
    // With a single link there is one measurement in a pass, so this counter counts passes. The
    // sleep keeps each pass open long enough for clicks to arrive during it.
    program.system.beforeFileLength = [&](const QString&) {
        ++passes;
        QThread::msleep(200);
    };
    QPushButton* updateNow = program.button(QStringLiteral("Command4"));
    QPushButton* scanMode = program.button(QStringLiteral("Command8"));
    main->findChild<Timer*>(QStringLiteral("Timer3"))->stop();  // no scheduled pass
    // Both clicks come while the first pass measures.
    QTimer::singleShot(50, [&] {
        // Sent after 50 ms, well inside the 200 ms of the first pass. They are posted as input
        // events, so they wait in the queue as a user's clicks would.
        testsupport::postClick(updateNow);
        testsupport::postClick(scanMode);
    });
    updateNow->click();
    // The first click has returned and neither of the queued ones has been acted on yet: no second
    // pass and no minimised window.
    QCOMPARE(passes, 1);
    QVERIFY(!main->isWindowMinimised());
    // Then each click is handled once.
    QTRY_VERIFY(main->isWindowMinimised());
    // The clicks are handled in the order they came, so the second pass has run by the time Scan
    // Mode minimises the window.
    QCOMPARE(passes, 2);
    // Lets whatever is still queued run, so that a click handled twice would show up as a third
    // pass.
    testsupport::untilIdle();
    QCOMPARE(passes, 2);
}

void TestMainWindow::alertReachesTheDesktop_data() {
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QString>("body");
    QTest::newRow("one") << QStringList{"Board news"} << "1 update logged:\nBoard news";
    QTest::newRow("three") << QStringList{"A", "B", "C"} << "3 updates logged:\nA\nB\nC";
    // At most three descriptions are listed and the rest are counted: five updates give three
    // lines and "and 2 more".
    QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"}
                          << "5 updates logged:\nA\nB\nC\nand 2 more";
    // The line break becomes a space and the line is cut to 80 characters: "Two lines " is 10,
    // then 69 of the 90 x's, then the ellipsis.
    QTest::newRow("long, on two lines")
        << QStringList{"Two\nlines " + QString(90, u'x')}
        << "1 update logged:\nTwo lines " + QString(69, u'x') + QChar(0x2026);
}

void TestMainWindow::alertReachesTheDesktop() {
    QFETCH(QStringList, descriptions);
    QFETCH(QString, body);
    Program program;
    // The options ask for nothing: the desktop hears of the alert all the same.
    program.store.setOption(QStringLiteral("pou"), QStringLiteral("2"));
    program.store.setOption(QStringLiteral("bou"), QStringLiteral("2"));
    // Each file has 2 bytes against a saved length of 0, so a single pass logs one update per
    // link, in the order the links were added.
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        program.store.addLink(descriptions[i],
                              program.store.makeFile(QStringLiteral("%1.txt").arg(i), 2),
                              QStringLiteral("0"));
    }
    program.start();
    program.tick(QStringLiteral("Timer3"));
    QCOMPARE(program.system.notifications.size(), 1);
    QCOMPARE(program.system.notifications.front().summary, QStringLiteral("New Updates"));
    QCOMPARE(program.system.notifications.front().body, body);
    QVERIFY(program.system.updatesWaiting);
    QCOMPARE(program.system.beeps, 0);

    // A pass that logs nothing tells the desktop nothing.
    program.button(QStringLiteral("Command4"))->click();
    // The lengths are saved by now, so this pass finds nothing and the count of notifications must
    // stay at one.
    QCOMPARE(program.system.notifications.size(), 1);
}

void TestMainWindow::notificationCountsTheUpdatesNotYetSeen() {
    Program program(true);
    program.store.setOption(QStringLiteral("pou"), QStringLiteral("2"));
    program.store.setOption(QStringLiteral("bou"), QStringLiteral("2"));
    const QString news = program.store.makeFile(QStringLiteral("news.txt"), 2);
    const QString rules = program.store.makeFile(QStringLiteral("rules.txt"), 2);
    program.store.addLink(QStringLiteral("News"), news, QStringLiteral("0"));
    program.store.addLink(QStringLiteral("Rules"), rules, QStringLiteral("0"));
    program.start();
    const auto lastBody = [&program] { return program.system.notifications.back().body; };
    // Looks the button up afresh on each call. That matters here, because the main window is
    // replaced by a new one halfway through the test.
    const auto pass = [&program] { program.button(QStringLiteral("Command4"))->click(); };
    pass();
    QCOMPARE(lastBody(), QStringLiteral("2 updates logged:\nNews\nRules"));

    // Not seen yet: the next pass's update is counted with them, also after the main window was
    // unloaded and loaded afresh.
    program.button(QStringLiteral("Command3"))->click();  // "Links Menu"
    // Going back from the Links Menu loads a new main window. The count must still include the two
    // earlier updates, which is why it is kept outside the window.
    program.windows.BackToMain(program.windows.loaded(ui::windows::linkMenu));
    program.store.makeFile(QStringLiteral("news.txt"), 5);
    pass();
    // Oldest first, and a link that changes twice is listed twice. The fourth update below goes
    // over the limit of three lines and becomes "and 1 more".
    QCOMPARE(lastBody(), QStringLiteral("3 updates logged:\nNews\nRules\nNews"));
    program.store.makeFile(QStringLiteral("rules.txt"), 9);
    pass();
    QCOMPARE(lastBody(), QStringLiteral("4 updates logged:\nNews\nRules\nNews\nand 1 more"));

    // Seen through "View Updates": the count starts again.
    program.button(QStringLiteral("Command2"))->click();
    program.windows.BackToMain(program.windows.loaded(ui::windows::updates));
    program.store.makeFile(QStringLiteral("news.txt"), 7);
    pass();
    QCOMPARE(lastBody(), QStringLiteral("1 update logged:\nNews"));

    // Seen as another program sets the flag back, which the blink reads.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '1'"));
    // This tick is needed: the window learns that the flag was set back when the blink reads it,
    // and the count of unseen updates starts again from there.
    program.tick(QStringLiteral("Timer4"));
    // From 9 bytes down to 4: a file that shrinks counts as changed, just as one that grows does.
    program.store.makeFile(QStringLiteral("rules.txt"), 4);
    pass();
    QCOMPARE(lastBody(), QStringLiteral("1 update logged:\nRules"));
}

void TestMainWindow::attentionOnlyWhileNoWindowIsActive() {
    Program program(true);
    const QString path = program.store.makeFile(QStringLiteral("l.txt"), 2);
    program.store.addLink(QStringLiteral("L"), path, QStringLiteral("0"));
    MainWindow* main = program.start();
    // The screen activates a window it has just shown when its event comes in, which may be
    // during a pass: it comes first here, so that only the test says which window is active.
    QVERIFY(QTest::qWaitForWindowActive(main));
    QApplication::setActiveWindow(main);
    // Called directly, with no click or tick, so that nothing but the lines above decides which
    // window is active during the pass.
    main->CheckForUpdates();
    QCOMPARE(program.system.notifications.size(), 1);
    QVERIFY(program.system.attentionRequests.isEmpty());

    program.store.makeFile(QStringLiteral("l.txt"), 3);
    // Stands for the user working in another program. With no active window of its own, the
    // program asks for attention once for this update.
    QApplication::setActiveWindow(nullptr);
    main->CheckForUpdates();
    QCOMPARE(program.system.attentionRequests, QList<QWidget*>{main});

    // Hidden behind another window, the main window lets that one ask.
    program.button(QStringLiteral("Command1"))->click();
    // The newly shown window is activated by an event of its own. Waiting for it keeps a late
    // activation from undoing the setActiveWindow(nullptr) below.
    QVERIFY(QTest::qWaitForWindowActive(program.windows.loaded(ui::windows::allLinks)));
    program.store.makeFile(QStringLiteral("l.txt"), 4);
    QApplication::setActiveWindow(nullptr);
    main->CheckForUpdates();
    QCOMPARE(program.system.attentionRequests.size(), 2);
    QCOMPARE(program.system.attentionRequests.back(),
             program.windows.loaded(ui::windows::allLinks));
}

// The tray's mark follows the flag in both directions at the next Timer4 tick, with no pass and no
// click needed.
void TestMainWindow::trayFollowsTheFlag() {
    Program program;
    program.start();
    program.tick(QStringLiteral("Timer4"));
    QVERIFY(!program.system.updatesWaiting);
    // Another program marks the updates new, and later seen.
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    program.tick(QStringLiteral("Timer4"));
    QVERIFY(program.system.updatesWaiting);
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '1'"));
    program.tick(QStringLiteral("Timer4"));
    QVERIFY(!program.system.updatesWaiting);
}

void TestMainWindow::blinkKeepsTheFlagWhileAnotherProgramHoldsTheStore() {
    Program program;
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    program.start();
    QPushButton* viewUpdates = program.button(QStringLiteral("Command2"));
    program.tick(QStringLiteral("Timer4"));
    QCOMPARE(viewUpdates->text(), QStringLiteral("New Updates"));

    SQLite::Database other(program.store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    // Exclusive, unlike the lock in windowPaintsWhileAPassWaits, so that the blink's reads are
    // shut out as well. The new value written under the lock must not be seen until the commit.
    other.exec("BEGIN EXCLUSIVE");
    other.exec("UPDATE temp SET ny = '1'");
    QElapsedTimer clock;
    clock.start();
    QStringList blink;
    for (int i = 0; i < 2; ++i) {
        program.tick(QStringLiteral("Timer4"));
        blink << viewUpdates->text();
    }
    // Far short of the store's 5 s wait for a lock: the ticks did not wait for one.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The flag as last read: the blink goes on, the tray keeps its mark.
    QCOMPARE(blink, (QStringList{"", "New Updates"}));
    QVERIFY(program.system.updatesWaiting);

    other.exec("COMMIT");
    // The first tick that can read the store again finds "1". The mark goes, and the caption stays
    // on the text it last showed; one more blink would have emptied it.
    program.tick(QStringLiteral("Timer4"));
    QVERIFY(!program.system.updatesWaiting);
    QCOMPARE(viewUpdates->text(), QStringLiteral("New Updates"));
}

void TestMainWindow::blinkSeesAnotherProcessWriteTheFlagAtTheNextTick_data() {
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback journal") << QStringLiteral("DELETE");
    QTest::newRow("write-ahead log") << QStringLiteral("WAL");
}

// Covers two places where a commit can land. With a rollback journal the store file itself
// changes; with the write-ahead log the change goes to a file beside it first, and the store file
// may stay as it was for some time.
void TestMainWindow::blinkSeesAnotherProcessWriteTheFlagAtTheNextTick() {
    QFETCH(QString, journal);
    Program program;
    program.store.db().exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal));
    program.start();
    // The sqlite3 tool, started through posix_spawn: the thread checker sees nothing of a child
    // that QProcess starts in its own way, and then takes the parent's later writes for races.
    const auto byAnotherProcess = [&](const char* sql) {
        // Named so that the bytes live until the child has been started; the argument list below
        // points into them.
        const QByteArray store = program.store.storeFile().toLocal8Bit();
        // The tool is told to wait up to 5 s for a lock, so a read by the window at the same
        // moment does not make its write fail. The list has to end with a null pointer.
        const char* arguments[] = {"sqlite3",         "-cmd", ".timeout 5000",
                                   store.constData(), sql,    nullptr};
        pid_t child = 0;
        // Searches PATH for the tool and returns an error number directly, 0 meaning that the
        // child was started.
        QCOMPARE(posix_spawnp(&child, "sqlite3", nullptr, nullptr,
                              const_cast<char* const*>(arguments), environ),
                 0);
        int status = 0;
        // Waits for the child to end, so its write is committed before the next tick and a missed
        // change cannot be put down to timing.
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    const auto waitingAtTheNextTick = [&] {
        program.tick(QStringLiteral("Timer4"));
        return program.system.updatesWaiting;
    };
    QVERIFY(!waitingAtTheNextTick());
    // Ticks on a store that no one has written for longer than the file system's times tell
    // apart stand on the store file's times, until the file moves. Only time has to pass here,
    // with no tick of the window's own meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    QVERIFY(!waitingAtTheNextTick());
    byAnotherProcess("UPDATE temp SET ny = '2'");
    QVERIFY(waitingAtTheNextTick());
    QCOMPARE(program.button(QStringLiteral("Command2"))->text(), QStringLiteral("New Updates"));
    // A second write within the same tick of the file's times is seen as well.
    byAnotherProcess("UPDATE temp SET ny = '1'");
    QVERIFY(!waitingAtTheNextTick());
    byAnotherProcess("UPDATE temp SET ny = '2'");
    QVERIFY(waitingAtTheNextTick());
    // Writes that follow a tick more closely than the file's times can tell: each is seen.
    for (int i = 0; i < 20; ++i) {
        program.store.byAnotherProgram(QStringLiteral("UPDATE temp SET ny = '1'"));
        QVERIFY(!waitingAtTheNextTick());
        program.store.byAnotherProgram(QStringLiteral("UPDATE temp SET ny = '2'"));
        QVERIFY(waitingAtTheNextTick());
    }
}

void TestMainWindow::viewUpdatesWaitsForAHeldStoreWithTheWindowPainting_data() {
    QTest::addColumn<bool>("letGo");  // or else held past the store's wait
    QTest::newRow("let go") << true;
    QTest::newRow("held past the wait") << false;
}

// The click has to wait for the store without freezing the window. If the lock goes in time, the
// viewer opens as usual; if not, there is a message and nothing has changed.
void TestMainWindow::viewUpdatesWaitsForAHeldStoreWithTheWindowPainting() {
    QFETCH(bool, letGo);
    Program program(true);
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    MainWindow* main = program.start();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    {
        RepaintWatcher watcher(main);
        if (letGo) {
            const testsupport::HoldLetGoLater hold(program.store.storeFile(), 300);
            program.button(QStringLiteral("Command2"))->click();
            // The click returned after the lock had gone, so it really did wait and did not give
            // up at once.
            QVERIFY(!hold.isHeld());
        } else {
            // Cuts the store's wait to 300 ms, so the failing case does not take the full time and
            // there is still room for ten paints.
            program.store.waitAtMost(300);
            const testsupport::StoreHolder hold(program.store.storeFile());
            program.button(QStringLiteral("Command2"))->click();
        }
        QVERIFY2(watcher.paints >= 10, qPrintable(QString::number(watcher.paints)));
    }
    if (letGo) {
        QVERIFY(program.system.messages.isEmpty());
        QCOMPARE(program.ny(), QStringLiteral("1"));
        QVERIFY(!program.mainShownAtProbeLoad);
        QVERIFY(program.windows.loaded(ui::windows::updates)->isVisible());
    } else {
        // Still marked new, and said so; the main window stays.
        QCOMPARE(program.system.messages.size(), 1);
        QVERIFY2(program.system.messages.front().prompt.startsWith(
                     QStringLiteral("The store could not be written, so the updates are still "
                                    "marked new.")),
                 qPrintable(program.system.messages.front().prompt));
        // The holder went out of scope with its block above, so the store can be read again. The
        // flag is still "2": the failed write left nothing behind.
        QCOMPARE(program.ny(), QStringLiteral("2"));
        QVERIFY(main->isVisible());
        QVERIFY(!program.windows.isLoaded(ui::windows::updates));
    }
}

void TestMainWindow::desktopViewUpdatesFromEveryWindow_data() {
    QTest::addColumn<QString>("button");  // what the operator pressed before; empty: nothing
    QTest::addColumn<QString>("shown");   // the window shown then
    QTest::newRow("main window") << "" << ui::windows::main;
    QTest::newRow("minimised main window") << "Command8" << ui::windows::main;
    QTest::newRow("All Links") << "Command1" << ui::windows::allLinks;
    QTest::newRow("Updates") << "Command2" << ui::windows::updates;
    QTest::newRow("Help") << "Command7" << ui::windows::help;
    QTest::newRow("Link Menu") << "Command3" << ui::windows::linkMenu;
    QTest::newRow("settings") << "Command9" << ui::windows::config;
}

// Presses a button to reach each starting window, then asks for the updates as the desktop does.
// The outcome has to be the same from each: flag seen, viewer shown, main window loaded but
// hidden.
void TestMainWindow::desktopViewUpdatesFromEveryWindow() {
    QFETCH(QString, button);
    QFETCH(QString, shown);
    Program program(true);
    program.start();
    if (!button.isEmpty()) {
        program.button(button)->click();
    }
    QCOMPARE(ui::currentWindow(program.windows), program.windows.loaded(shown));
    // Watched, not compared by address: a window made anew may take the place of the old one.
    const QPointer<Form> before = program.windows.loaded(shown);
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));

    ui::desktopRequests(program.windows).viewUpdates();
    // The window that was left is deleted later by the event loop; doing it now lets the check on
    // "before" below see it gone.
    flushDeletes();
    QCOMPARE(program.ny(), QStringLiteral("1"));
    Form* updates = program.windows.loaded(ui::windows::updates);
    QVERIFY(updates != nullptr && updates->isVisible());
    QVERIFY(!program.mainShownAtProbeLoad);
    // From Link Menu and settings the main window had been unloaded, so it must have been loaded
    // again on the way to the viewer.
    QVERIFY(program.main() != nullptr && !program.main()->isVisible());
    // The window left behind went as its close box would have taken it.
    if (shown != ui::windows::main) {
        // Holds for the row that starts in Updates too: the open viewer is closed and a new one
        // takes its place.
        QVERIFY(before.isNull());
    }
    QCOMPARE(ui::currentWindow(program.windows), updates);
}

void TestMainWindow::desktopViewUpdatesInsideAHandlerOnlyShows() {
    Program program(true);
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command8"))->click();
    program.store.exec(QStringLiteral("temp"), QStringLiteral("UPDATE temp SET ny = '2'"));
    {
        // Makes it look as if a handler were running. The request then only brings the window to
        // the front: the flag stays at "2" and no other window is loaded, so the running handler
        // does not lose its window.
        const platform::forms::HandlerScope running;
        ui::viewUpdates(program.windows);
    }
    QCOMPARE(program.ny(), QStringLiteral("2"));
    QVERIFY(!program.windows.isLoaded(ui::windows::updates));
    QVERIFY(main->isVisible());
    QVERIFY(!main->isWindowMinimised());
}

void TestMainWindow::desktopShowsTheCurrentWindow() {
    Program program(true);
    program.system.takeDesktopRequests(ui::desktopRequests(program.windows));
    MainWindow* main = program.start();
    program.button(QStringLiteral("Command8"))->click();
    program.system.desktop.showCurrentWindow();
    QVERIFY(main->isVisible());
    QVERIFY(!main->isWindowMinimised());

    program.button(QStringLiteral("Command1"))->click();
    Form* allLinks = program.windows.loaded(ui::windows::allLinks);
    // The current window is now the viewer, so the request has to restore that one and leave the
    // main window hidden behind it.
    allLinks->setWindowStateMinimised();
    program.system.desktop.showCurrentWindow();
    QVERIFY(allLinks->isVisible());
    QVERIFY(!allLinks->isWindowMinimised());
    QVERIFY(!main->isVisible());
}

// Writes a main() that creates a QApplication and runs the tests. The moc file is included next
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

void TestMainWindow::theWatchRunsWhileTheWindowIsLoaded_data() {
    QTest::addColumn<QString>("button");  // what the operator pressed; none: the window is shown
    QTest::addColumn<bool>("loaded");
    QTest::newRow("shown") << "" << true;
    QTest::newRow("hidden behind a viewer") << "Command1" << true;
    QTest::newRow("hidden behind help") << "Command7" << true;
    QTest::newRow("minimised") << "Command8" << true;
    QTest::newRow("unloaded by the Links Menu") << "Command3" << false;
    QTest::newRow("unloaded by Config") << "Command9" << false;
}

// Changes the file with the window in each state. While it is loaded, even hidden or minimised,
// the watch logs the change itself; after an unload the change waits for the new window's first
// pass.
void TestMainWindow::theWatchRunsWhileTheWindowIsLoaded() {
    QFETCH(QString, button);
    QFETCH(bool, loaded);
    Program program(true);
    const QString path = watchOn(program);
    program.start();
    // Loading does not start the watch by itself. The status stays at Starting until the first
    // Timer3 tick has run its pass, which is why that tick comes before the file is changed.
    QCOMPARE(program.watchStatus.state(), watch::WatchStatus::State::Starting);
    program.tick(QStringLiteral("Timer3"));
    QCOMPARE(program.watchStatus.state(), watch::WatchStatus::State::Watching);
    if (!button.isEmpty()) {
        program.button(button)->click();
    }
    append(path, "more\n");
    if (loaded) {
        QTRY_COMPARE_WITH_TIMEOUT(updatesLogged(program), 1u, kSettledMs);
        QCOMPARE(program.system.notifications.size(), 1);
        return;
    }
    // Nothing watches while the window is unloaded: its return's first pass logs the change.
    QCOMPARE(program.watchStatus.state(), watch::WatchStatus::State::Unloaded);
    QCOMPARE(program.watchStatus.health().atOnce.count, 1);
    QCOMPARE(updatesLogged(program), 0u);
    const QString opened =
        button == QLatin1String("Command3") ? ui::windows::linkMenu : ui::windows::config;
    // Closing the window loads the main window afresh, so the status goes through Starting again,
    // and the next tick both logs the change and takes up the watch.
    program.windows.loaded(opened)->close();
    QCOMPARE(program.watchStatus.state(), watch::WatchStatus::State::Starting);
    program.tick(QStringLiteral("Timer3"));
    QCOMPARE(updatesLogged(program), 1u);
    QCOMPARE(program.watchStatus.state(), watch::WatchStatus::State::Watching);
}

void TestMainWindow::theWatchWaitsForAnOpenBox() {
    Program program;
    const QString path = watchOn(program);
    MainWindow* main = program.start();
    program.tick(QStringLiteral("Timer3"));
    std::size_t loggedWhileOpen = 0;
    // Called by the fake message box in place of a user who leaves it open. The change is made in
    // there, and the rows are counted before the box closes.
    program.system.whileBoxOpen = [&] {
        append(path, "more\n");
        // Open for longer than a change takes to settle, as a modal box's event loop runs.
        QEventLoop box;
        // A nested loop serves timers and file events as a real box does, for 2 s longer than the
        // quiet time, so the watch has had its chance to act.
        QTimer::singleShot(watch::SettleTimes::kQuietMs + 2000, &box, &QEventLoop::quit);
        box.exec();
        loggedWhileOpen = updatesLogged(program);
    };
    // Run as a handler, as a box opened by a button would be; the watch has to hold its pass back
    // until that handler is over.
    main->runHandler(QStringLiteral("A box"), [&] {
        program.system.messageBox(QStringLiteral("Wait"), platform::msgbox::kExclamationOk,
                                  QString());
    });
    QCOMPARE(loggedWhileOpen, 0u);
    // The change is put off, not lost: it is logged once the box has closed.
    QTRY_COMPARE_WITH_TIMEOUT(updatesLogged(program), 1u, kSettledMs);
}

void TestMainWindow::aMissingLinkIsNotifiedOnceBesideTheUpdates() {
    Program program;
    const QString path = watchOn(program);
    const QString other = program.store.makeFile(QStringLiteral("b.log"), 2);
    program.store.addLink(QStringLiteral("B"), other, QStringLiteral("2"));
    program.start();
    program.tick(QStringLiteral("Timer3"));
    // A normal update of the second link comes first, so that there is a notification which the
    // missing file could wrongly replace.
    append(other, "more\n");
    QTRY_COMPARE_WITH_TIMEOUT(program.system.notifications.size(), 1, kSettledMs);
    // Has to be announced before the file is removed. It also makes the warning a requirement, as
    // Qt Test fails a test whose expected message does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("A linked file is missing: A (%1)").arg(path)));
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(program.system.problems.size(), 1, kSettledMs);
    QCOMPARE(program.system.problems.front().summary, QStringLiteral("A linked file is missing"));
    QCOMPARE(program.system.problems.front().body, QStringLiteral("A (%1)").arg(path));
    // The updates' notification is left as it was; a pass tells nothing again.
    QCOMPARE(program.system.notifications.size(), 1);
    program.button(QStringLiteral("Command4"))->click();
    // The file is still missing during this pass, and the problem must not be told a second time.
    QCOMPARE(program.system.problems.size(), 1);
}
