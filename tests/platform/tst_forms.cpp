/*
 * Drives the form layer with real Qt events: the registry that loads and unloads windows, timers,
 * list controls, handlers and the dispatcher. Each window writes what happens to it in a string
 * list, and the tests compare that list with the expected order. `Windows` gives a test its own
 * registry, store and system. An unloaded window lives on until deferred deletes are delivered, so
 * tests that want it gone call flushDeletes. The later tests keep a handler waiting, in a modal
 * box or a nested event loop, and check whether ticks, presses and unloads that arrive meanwhile
 * are dropped, refused or run once afterwards.
 */
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/DriveList.h"
#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/HandlerScope.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/forms/OptionButton.h"
#include "support/EventLoop.h"
#include "support/FakeSystem.h"
#include "support/ListEntries.h"
#include "support/QueuedInput.h"
#include "support/ScreenReader.h"
#include "support/StoreFixture.h"

using platform::forms::Form;
using platform::forms::FormRegistry;
using platform::forms::Timer;

namespace {

// The registry is built with this name, and it is the window that BackToMain shows.
const QString kMain = QStringLiteral("main");

// A window that lives only in these tests: it writes what happens to it in a shared log.
class ProbeForm : public Form {
public:
    // What the unload handler does after writing its line: nothing, a return to the main window,
    // or first another unload of the window that is just being unloaded.
    enum class OnUnload { Nothing, BackToMain, UnloadAgainThenBackToMain };

    ProbeForm(FormRegistry& registry, const QString& name, platform::System& system,
              platform::db::Database& db, QStringList& log, OnUnload onUnload)
        : Form(registry, name, system),
          m_log(log),
          m_onUnload(onUnload),
          Timer1(addTimer("Timer1")),
          Data1(db, QStringLiteral("temp")) {
        connect(&Timer1, &Timer::tick, this, [this] { ++ticks; });
        // Runs when the recordset opens. The form opens it after Form_Load, so a normal start logs
        // "main load" and then "main open".
        Data1.onReposition = [this] { m_log << objectName() + QStringLiteral(" open"); };
        // From here the form opens the recordset on load and closes it on unload; the tests never
        // call either themselves.
        addRecordset(Data1);
    }

    int ticks = 0;
    // Has to be set between construction and load, which is why the factory of the "broken" window
    // sets it.
    bool failLoad = false;

protected:
    void Form_Load() override {
        m_log << objectName() + QStringLiteral(" load");
        // Started ahead of the throw below, so a failing load leaves a timer already set for the
        // registry to clean up.
        Timer1.setInterval(5);
        if (failLoad) {
            throw platform::Error(QStringLiteral("The load failed."));
        }
    }
    void Form_Unload() override {
        m_log << objectName() + QStringLiteral(" unload");
        if (m_onUnload == OnUnload::UnloadAgainThenBackToMain) {
            // The window is in the middle of its unload. The call has to come back without running
            // this handler again, or it would recurse without end.
            registry().unload(this);
        }
        if (m_onUnload != OnUnload::Nothing) {
            registry().BackToMain(this);
        }
    }

private:
    // Refers to a list owned by the test, which has to outlive the window.
    QStringList& m_log;
    OnUnload m_onUnload;

public:
    Timer& Timer1;
    platform::db::Recordset Data1;
};

// The surroundings of one test. The registry is the last member and so is destroyed first, while
// the log, store and system that its factories refer to still exist. The factories also keep the
// address of this object, so it must stay where it was made.
struct Windows {
    Windows() {
        define(kMain, ProbeForm::OnUnload::Nothing);
        define(QStringLiteral("viewer"), ProbeForm::OnUnload::BackToMain);
        define(QStringLiteral("editor"), ProbeForm::OnUnload::UnloadAgainThenBackToMain);
    }
    void define(const QString& name, ProbeForm::OnUnload onUnload) {
        // The registry calls this each time the window has to be loaded, and then owns what it
        // returns: a window loaded again is a new object with fresh counters.
        registry.define(name, [this, name, onUnload](FormRegistry& r) {
            return new ProbeForm(r, name, system, store.db(), log, onUnload);
        });
    }
    // The cast is unchecked: it holds for names whose factory makes a ProbeForm. A window that is
    // not loaded gives null.
    ProbeForm* form(const QString& name) { return static_cast<ProbeForm*>(registry.loaded(name)); }

    QStringList log;
    testsupport::StoreFixture store;
    testsupport::FakeSystem system;
    FormRegistry registry{kMain};
};

// A window with buttons, a text box and a list, to press keys and run handlers in.
class KeysForm : public Form {
public:
    // The tests make this window directly on the stack, not through the registry, so it is neither
    // loaded nor deleted by it. The `pressed` list has to be declared before the window, as its
    // click handlers keep a reference to it.
    KeysForm(FormRegistry& registry, platform::System& system, QStringList& pressed)
        : Form(registry, QStringLiteral("keys"), system),
          Timer1(addTimer(QStringLiteral("Timer1"))) {
        setUpWindow(QStringLiteral("Keys"), 3000, 2000, QIcon());
        for (const char* name : {"Command1", "Command2", "Command3"}) {
            auto* button = new QPushButton(QLatin1String(name), this);
            button->setObjectName(QLatin1String(name));
            // Leaves Enter to the form's own default button rather than to Qt's automatic choice.
            button->setAutoDefault(false);
            onClick(button, [&pressed, name] { pressed << QLatin1String(name); });
            buttons << button;
        }
        Text1 = new QLineEdit(this);
        List1 = new platform::forms::ListBox(this);
        List1->AddItems({QStringLiteral("a"), QStringLiteral("b")});
        auto* layout = new QVBoxLayout(this);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{buttons[0], buttons[1], buttons[2], Text1, List1}) {
            layout->addWidget(widget);
        }
        // Command2 is the default, neither the first nor the last button, so the log tells it
        // apart from a press that went to the first one or to the focused one.
        setDefaultButton(buttons[1]);
        onTick(Timer1, [this] { ++ticks; });
    }

    using Form::on;
    using Form::onClick;
    QList<QPushButton*> buttons;
    QLineEdit* Text1;
    platform::forms::ListBox* List1;
    Timer& Timer1;
    int ticks = 0;
};

// A window whose "Ask" waits for the operator, in a real modal box or by repainting for a
// while, with a "Back to Main", a list and an option group whose handlers write in a log.
class AskingForm : public Form {
public:
    AskingForm(FormRegistry& registry, platform::System& system, QStringList& log)
        : Form(registry, QStringLiteral("asking"), system), m_log(log) {
        setUpWindow(QStringLiteral("Asking"), 3000, 3000, QIcon());
        auto* layout = new QVBoxLayout(this);
        Ask = new QPushButton(QStringLiteral("Ask"), this);
        Back = new QPushButton(QStringLiteral("Back to Main"), this);
        List1 = new platform::forms::ListBox(this);
        List1->AddItems({QStringLiteral("a"), QStringLiteral("b")});
        auto* frame = new QFrame(this);
        auto* options = new QVBoxLayout(frame);
        for (const char* caption : {"A", "B"}) {
            auto* option = new platform::forms::OptionButton(QLatin1String(caption), frame);
            option->setObjectName(QLatin1String(caption));
            options->addWidget(option);
            on(option, &platform::forms::OptionButton::Click, QLatin1String(caption),
               [this, caption] { m_log << QStringLiteral("option ") + QLatin1String(caption); });
        }
        Drive1 = new platform::forms::DriveList(this);
        Drive1->addItem(QStringLiteral("X:"));  // a drive besides the one chosen
        on(Drive1, &platform::forms::DriveList::Change, QStringLiteral("Choosing a drive"),
           [this] { m_log << QStringLiteral("drive"); });
        for (QWidget* control : std::initializer_list<QWidget*>{Ask, Back, List1, frame, Drive1}) {
            layout->addWidget(control);
        }
        // Makes Enter anywhere in the window a way to leave it, which the tests then try while
        // "Ask" is waiting.
        setDefaultButton(Back);
        onClick(Ask, [this] {
            m_log << QStringLiteral("asking");
            if (repaintInstead) {
                // 400 ms of turning events inside the handler, with no box that would block the
                // window's input.
                QEventLoop loop;
                QTimer::singleShot(400, &loop, &QEventLoop::quit);
                platform::forms::HandlerScope::execNestedLoop(loop);
            } else {
                // `this->` is needed: the constructor's parameter `system` hides the member
                // function of that name. The same goes for `registry` below.
                this->system().messageBox(QStringLiteral("Are you sure ?"), 52,
                                          QStringLiteral("Asking"));
            }
            m_log << QStringLiteral("asked");
        });
        onClick(Back, [this] {
            m_log << QStringLiteral("back");
            this->registry().BackToMain(this);
        });
        on(List1, &platform::forms::ListBox::Click, QStringLiteral("Choosing"),
           [this] { m_log << QStringLiteral("list %1").arg(List1->ListIndex()); });
    }

    // Read when "Ask" is pressed, so it can be set after the window has been shown.
    bool repaintInstead = false;
    QPushButton* Ask;
    QPushButton* Back;
    platform::forms::ListBox* List1;
    platform::forms::DriveList* Drive1;

private:
    QStringList& m_log;
};

// What reaches a window while one of its handlers waits.
enum class WhileWaiting {
    ReaderPressesBack,
    EnterPressesBack,
    CloseBox,
    ReaderChoosesInTheList,
    ReaderTogglesAnOption,
    ReaderPicksADrive,
};

void flushDeletes() {
    // Null stands for every receiver. Plain processEvents does not reliably delete what
    // deleteLater has marked, so the tests send these events by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a long handler does while its work goes on elsewhere.
void repaintFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // Run through HandlerScope rather than by the loop's own exec, as what that call lets through
    // is the very thing under test.
    platform::forms::HandlerScope::execNestedLoop(loop);
}

}  // namespace

// Needed to carry the type in a column of test data.
Q_DECLARE_METATYPE(WhileWaiting)
Q_DECLARE_METATYPE(platform::forms::Entry)

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void twipsBecomePixels_data();
    void twipsBecomePixels();
    void twipsFollowTheDesktopFont();
    void centringFormula();
    void showLoadsOnce();
    void hiddenWindowStaysLoadedAndTicks();
    void unloadRunsItsHandlerOnceAndLetsTheWindowGo();
    void returnWithoutNewLoad();
    void returnWithNewLoad();
    void unloadInsideTheUnloadHandlerDoesNothingMore();
    void closeBoxUnloadsAndTheLastUnloadEndsTheProgram();
    void endRunsNoUnloadHandler();
    void restoringNeverShowsAHiddenWindow();
    void failingLoadLeavesNoWindowBehind();
    void recordsetThatCannotOpenGivesOneMessage();
    void enterPressesTheFocusedOrTheDefaultButton_data();
    void enterPressesTheFocusedOrTheDefaultButton();
    void escapeDoesWhatTheCloseBoxDoes_data();
    void escapeDoesWhatTheCloseBoxDoes();
    void handlerFormsKeepTheWindowUsable();
    void ticksInsideAHandlerAreSkipped();
    void quickTimerTicksAfterEachHandlerOfItsWindow();
    void tickWhileAHandlerRepaintsComesOnceAfterIt_data();
    void tickWhileAHandlerRepaintsComesOnceAfterIt();
    void inputWhileAHandlerRepaintsWaitsForItsEnd_data();
    void inputWhileAHandlerRepaintsWaitsForItsEnd();
    void listBoxChoicesAndClicks();
    void nothingActsWhileAHandlerWaits_data();
    void nothingActsWhileAHandlerWaits();
    void pressDuringNestedLoopOutsideAnyHandlerRunsAtOnce();
    void stepOffGuiThreadHoldsTicksBackOutsideAnyHandler();
    void windowUnloadedBeforeARepaintGoesOnceTheHandlerHasEnded();
    void entryThroughTheDispatcherDuringAWait_data();
    void entryThroughTheDispatcherDuringAWait();
};

void TestForms::twipsBecomePixels_data() {
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    // At 96 dots an inch and 8 points one pixel is 15 twips: 5055 / 15 = 337.
    QTest::newRow("the made-for font: 15 a pixel") << 96.0 << 8.0 << 5055 << 337;
    QTest::newRow("rounds to nearest") << 96.0 << 8.0 << 225 << 15;
    QTest::newRow("zero") << 96.0 << 8.0 << 0 << 0;
    // The scale grows with the font: 337 * 9 / 8 = 379.1, rounded to 379.
    QTest::newRow("Qt's own 9 points") << 96.0 << 9.0 << 5055 << 379;
    QTest::newRow("a 16 point font: twice the pixels") << 96.0 << 16.0 << 2370 << 316;
    // 2370 / 12 = 197.5, which rounds up to 198.
    QTest::newRow("a logical DPI of 120: 12 a pixel") << 120.0 << 8.0 << 2370 << 198;
    // Both factors multiply: 375 / 12 * 2 = 62.5, rounded to 63.
    QTest::newRow("both") << 120.0 << 16.0 << 375 << 63;
    // The font factor never goes below that of 8 points; scaled down to 6 points the result would
    // be 253.
    QTest::newRow("a smaller font keeps the made size") << 96.0 << 6.0 << 5055 << 337;
}

void TestForms::twipsBecomePixels() {
    QFETCH(double, dpi);
    QFETCH(double, points);
    QFETCH(int, twips);
    QFETCH(int, pixels);
    // lround takes halves away from zero, on which the two rows ending in .5 depend.
    QCOMPARE(static_cast<int>(std::lround(twips * platform::forms::pixelsPerTwip(dpi, points))),
             pixels);
}

void TestForms::twipsFollowTheDesktopFont() {
    const QFont before = QApplication::font();
    // The font belongs to the whole application. The guard puts it back even when a failing check
    // returns early, so later tests measure with the font they expect.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont font = before;
    font.setPointSizeF(8);
    QApplication::setFont(font);
    // 5055 / 15 = 337 and 2370 / 15 = 158.
    QCOMPARE(platform::forms::twipsSize(5055, 2370), QSize(337, 158));
    font.setPointSizeF(16);
    QApplication::setFont(font);
    QCOMPARE(platform::forms::twipsSize(5055, 2370), QSize(674, 316));
    // At 16 points a pixel is 7.5 twips: 120 gives 16, 240 gives 32, 1455 gives 194 and 375 gives
    // 50.
    QCOMPARE(platform::forms::twipsRect(120, 240, 1455, 375), QRect(16, 32, 194, 50));
    // A font set in pixels counts by the points it draws at.
    font.setPixelSize(32);
    QApplication::setFont(font);
    // 32 pixels at 96 dots an inch are 24 points, three times the 8 that count as normal size: 337
    // * 3 = 1011.
    QCOMPARE(platform::forms::twips(5055), 1011);
}

void TestForms::centringFormula() {
    // Halves round up: (1024 - 339) / 2 = 342.5 gives 343, and (768 - 181) / 2 = 293.5 gives 294.
    QCOMPARE(platform::forms::centredPlace(QSize(1024, 768), QSize(339, 181)), QPoint(343, 294));
    QCOMPARE(platform::forms::centredPlace(QSize(800, 600), QSize(800, 600)), QPoint(0, 0));

    // The headless screen is 800 x 800 and frames no window: top 400 - 79, left 400 - 168.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    QWidget window;
    window.resize(337, 158);
    platform::forms::centreOnScreen(window);
    // Left is (800 - 337) / 2 = 231.5, rounded up to 232; top is (800 - 158) / 2 = 321.
    QCOMPARE(window.pos(), QPoint(232, 321));
}

void TestForms::showLoadsOnce() {
    Windows windows;
    Form* first = windows.registry.show(kMain);
    // A window that is loaded already is only shown: the same object comes back, and the log below
    // holds a single load.
    Form* again = windows.registry.show(kMain);
    QCOMPARE(first, again);
    QVERIFY(first->isVisible());
    QCOMPARE(first->objectName(), QStringLiteral("main"));
    QCOMPARE(windows.log, (QStringList{"main load", "main open"}));
}

void TestForms::hiddenWindowStaysLoadedAndTicks() {
    Windows windows;
    windows.registry.show(kMain);
    windows.registry.hide(kMain);
    ProbeForm* main = windows.form(kMain);
    QVERIFY(main != nullptr);
    QVERIFY(!main->isVisible());
    const int ticks = main->ticks;
    // Three more ticks after hiding, so a last one that was already on its way when the window was
    // hidden is not enough to pass.
    QTRY_VERIFY(main->ticks > ticks + 2);
}

void TestForms::unloadRunsItsHandlerOnceAndLetsTheWindowGo() {
    Windows windows;
    // Turns null when the window is deleted, which tells "unloaded" apart from "gone".
    QPointer<Form> main = windows.registry.show(kMain);
    ProbeForm* probe = windows.form(kMain);
    windows.registry.unload(main);
    // The object still exists here but is no longer loaded; the second call has to find nothing to
    // do and leave one "main unload" in the log.
    windows.registry.unload(main);
    QVERIFY(!windows.registry.isLoaded(kMain));
    // The window is still in memory at this point, so its timer and recordset have to be stopped
    // by the unload itself, not by the destructor. `probe` is a plain pointer and must not be used
    // after flushDeletes.
    QVERIFY(!probe->Timer1.isTicking());
    QVERIFY(!main->isVisible());
    QCOMPARE(windows.log, (QStringList{"main load", "main open", "main unload"}));
    QVERIFY(!probe->Data1.isOpen());
    flushDeletes();
    QVERIFY(main.isNull());
}

void TestForms::returnWithoutNewLoad() {
    Windows windows;
    Form* main = windows.registry.show(kMain);
    windows.registry.hide(kMain);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    // The call unloads the viewer, whose unload handler calls BackToMain again for the same
    // window. The counts below show that the inner call neither unloads the viewer twice nor loads
    // the main window anew.
    windows.registry.BackToMain(viewer);
    QCOMPARE(windows.registry.loaded(kMain), main);
    QVERIFY(main->isVisible());
    QVERIFY(!windows.registry.isLoaded(QStringLiteral("viewer")));
    QCOMPARE(windows.log.count(QStringLiteral("main load")), 1);
    QCOMPARE(windows.log.count(QStringLiteral("viewer unload")), 1);
}

void TestForms::returnWithNewLoad() {
    Windows windows;
    QPointer<Form> main = windows.registry.show(kMain);
    ProbeForm* oldMain = windows.form(kMain);
    // A mark on the old object: a main window brought back instead of newly made would still show
    // 99.
    oldMain->ticks = 99;
    windows.registry.unload(main);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    viewer->close();  // the close box returns as "Back to Main" does
    flushDeletes();
    QVERIFY(main.isNull());
    ProbeForm* newMain = windows.form(kMain);
    QVERIFY(newMain != nullptr && newMain->isVisible());
    // flushDeletes delivers deletions and no timer events, so the new window's timer has had no
    // chance to tick yet.
    QCOMPARE(newMain->ticks, 0);  // fresh state
    QCOMPARE(windows.log, (QStringList{"main load", "main open", "main unload", "viewer load",
                                       "viewer open", "viewer unload", "main load", "main open"}));
}

void TestForms::unloadInsideTheUnloadHandlerDoesNothingMore() {
    Windows windows;
    Form* editor = windows.registry.show(QStringLiteral("editor"));
    // Three requests meet here: this one, the unload inside the handler and the handler's own
    // BackToMain. Together they may give one "editor unload" and one "main load".
    windows.registry.BackToMain(editor);
    QCOMPARE(windows.log, (QStringList{"editor load", "editor open", "editor unload", "main load",
                                       "main open"}));
    QVERIFY(windows.registry.loaded(kMain)->isVisible());
}

void TestForms::closeBoxUnloadsAndTheLastUnloadEndsTheProgram() {
    Windows windows;
    QSignalSpy ended(&windows.registry, &FormRegistry::noWindowLoaded);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    viewer->close();
    // Gives a signal sent through the event loop the time to arrive, so the count of 0 is not
    // merely too early.
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 0);  // the viewer's return loaded the main window
    windows.registry.loaded(kMain)->close();
    QVERIFY(!windows.registry.anyLoaded());
    QTRY_COMPARE(ended.count(), 1);
}

void TestForms::endRunsNoUnloadHandler() {
    Windows windows;
    windows.registry.show(kMain);
    windows.registry.show(QStringLiteral("viewer"));
    // The program's event loop ends with the status given; a stand-in ends it otherwise.
    QTimer::singleShot(0, &windows.registry, [&] { windows.registry.End(3); });
    QTimer standIn;
    connect(&standIn, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    standIn.start(5000);
    QCOMPARE(QCoreApplication::exec(), 3);
    QVERIFY(!windows.log.contains(QStringLiteral("viewer unload")));
    QVERIFY(!windows.log.contains(QStringLiteral("main unload")));
    // Even a close that comes after End runs no unload handler.
    windows.registry.loaded(QStringLiteral("viewer"))->close();
    QVERIFY(!windows.log.contains(QStringLiteral("viewer unload")));
}

void TestForms::restoringNeverShowsAHiddenWindow() {
    Windows windows;
    Form* main = windows.registry.show(kMain);
    main->setWindowStateMinimised();
    QVERIFY(main->isWindowMinimised());
    main->setWindowStateNormal();
    QVERIFY(!main->isWindowMinimised());
    QVERIFY(main->isVisible());

    // Minimised and then hidden: restoring has to clear the minimised state without making the
    // window visible again.
    main->setWindowStateMinimised();
    main->hide();
    main->setWindowStateNormal();
    QVERIFY(!main->isVisible());
    QVERIFY(!main->isWindowMinimised());
}

void TestForms::failingLoadLeavesNoWindowBehind() {
    Windows windows;
    // The factory refers to this variable, so the same definition gives a failing window first and
    // a working one after it is changed.
    bool failing = true;
    windows.registry.define(QStringLiteral("broken"), [&](FormRegistry& r) -> Form* {
        auto* form = new ProbeForm(r, QStringLiteral("broken"), windows.system, windows.store.db(),
                                   windows.log, ProbeForm::OnUnload::Nothing);
        form->failLoad = failing;
        return form;
    });
    // The error from Form_Load has to reach the caller of show, with the half-loaded window taken
    // out of the registry on the way.
    QVERIFY_THROWS_EXCEPTION(platform::Error, windows.registry.show(QStringLiteral("broken")));
    QVERIFY(!windows.registry.isLoaded(QStringLiteral("broken")));
    QVERIFY(!windows.registry.anyLoaded());
    failing = false;
    // The name stays defined after the failure, and the factory is called again for a new window.
    QVERIFY(windows.registry.show(QStringLiteral("broken"))->isVisible());
}

void TestForms::recordsetThatCannotOpenGivesOneMessage() {
    Windows windows;
    // Done before the window is loaded, so that its recordset finds no table to open.
    windows.store.exec(QStringLiteral("temp"), QStringLiteral("DROP TABLE temp"));
    ProbeForm* main = static_cast<ProbeForm*>(windows.registry.show(kMain));
    // The fake system keeps messages in a list instead of opening a box. Unlike an error in
    // Form_Load, a recordset that cannot open is reported once and the window is shown all the
    // same.
    QCOMPARE(windows.system.messages.size(), 1);
    QCOMPARE(windows.system.messages.front().code, 48);
    QVERIFY(windows.system.messages.front().prompt.contains(QStringLiteral("temp")));
    QVERIFY(main->isVisible());
    QVERIFY(!main->Data1.isOpen());
}

void TestForms::enterPressesTheFocusedOrTheDefaultButton_data() {
    QTest::addColumn<QString>("focus");  // a button's name, "text", "list" or "none"
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("defaultUsable");
    QTest::addColumn<QStringList>("pressed");
    const QStringList none;
    QTest::newRow("default has the focus")
        << "Command2" << int(Qt::Key_Return) << true << QStringList{"Command2"};
    QTest::newRow("another button has the focus")
        << "Command3" << int(Qt::Key_Return) << true << QStringList{"Command3"};
    QTest::newRow("keypad Enter") << "Command1" << int(Qt::Key_Enter) << true
                                  << QStringList{"Command1"};
    // A text box has no press of its own, so Enter falls to the default button. The list row
    // expects the same.
    QTest::newRow("text box") << "text" << int(Qt::Key_Return) << true << QStringList{"Command2"};
    QTest::newRow("list") << "list" << int(Qt::Key_Return) << true << QStringList{"Command2"};
    QTest::newRow("nothing focused")
        << "none" << int(Qt::Key_Return) << true << QStringList{"Command2"};
    // A disabled default is not replaced by some other button: Enter then does nothing.
    QTest::newRow("default disabled") << "text" << int(Qt::Key_Return) << false << none;
    // Escape presses no button, not even the one that has the focus.
    QTest::newRow("Escape") << "Command3" << int(Qt::Key_Escape) << true << none;
}

void TestForms::enterPressesTheFocusedOrTheDefaultButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, defaultUsable);
    QFETCH(QStringList, pressed);
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    form.show();
    // The keyboard focus works only in the active window, so the test waits for it before moving
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.buttons[1]->setEnabled(defaultUsable);
    QWidget* target = &form;
    if (focus == QLatin1String("text")) {
        target = form.Text1;
    } else if (focus == QLatin1String("list")) {
        target = form.List1;
    } else if (focus != QLatin1String("none")) {
        target = form.findChild<QPushButton*>(focus);
    }
    // Showing a window may give the focus to its first control. For the "none" row it is taken
    // away again, and the key goes to the window itself.
    if (target == &form) {
        if (QWidget* focused = form.focusWidget()) {
            focused->clearFocus();
        }
    } else {
        target->setFocus();
    }
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(log, pressed);
    QVERIFY(form.isVisible());
}

void TestForms::escapeDoesWhatTheCloseBoxDoes_data() {
    // The control that has the focus as Escape is pressed; each passes on a key it does not use.
    QTest::addColumn<std::function<QWidget*(QWidget*)>>("control");
    // An empty function: no control is made, and the key goes to the window itself.
    QTest::newRow("nothing") << std::function<QWidget*(QWidget*)>();
    QTest::newRow("button") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new QPushButton(QStringLiteral("OK"), form); });
    QTest::newRow("text box") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new QLineEdit(QStringLiteral("typed"), form); });
    QTest::newRow("read-only text") << std::function<QWidget*(QWidget*)>([](QWidget* form) {
        auto* text = new QPlainTextEdit(QStringLiteral("help"), form);
        text->setReadOnly(true);
        return text;
    });
    QTest::newRow("list") << std::function<QWidget*(QWidget*)>([](QWidget* form) {
        auto* list = new platform::forms::ListBox(form);
        list->AddItems({QStringLiteral("a"), QStringLiteral("b")});
        list->setListIndex(1);
        return list;
    });
    QTest::newRow("option button") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new platform::forms::OptionButton(QStringLiteral("1"), form); });
    QTest::newRow("drive list") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new platform::forms::DriveList(form); });
    QTest::newRow("folder list") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new platform::forms::FolderList(form); });
    QTest::newRow("file list") << std::function<QWidget*(QWidget*)>(
        [](QWidget* form) { return new platform::forms::FileList(form); });
}

void TestForms::escapeDoesWhatTheCloseBoxDoes() {
    QFETCH(std::function<QWidget*(QWidget*)>, control);
    Windows windows;
    QSignalSpy ended(&windows.registry, &FormRegistry::noWindowLoaded);
    QPointer<Form> viewer = windows.registry.show(QStringLiteral("viewer"));
    QWidget* target = viewer;
    if (control) {
        target = control(viewer);
        // A child made after its parent was shown stays hidden until shown itself, and a hidden
        // widget cannot hold the focus.
        target->show();
        target->setFocus();
    }
    QApplication::setActiveWindow(viewer);
    QTest::keyClick(target, Qt::Key_Escape);
    // The viewer's unload handler returns to the main window, as its close box does.
    QCOMPARE(windows.log, (QStringList{"viewer load", "viewer open", "viewer unload", "main load",
                                       "main open"}));
    QCoreApplication::processEvents();
    flushDeletes();
    // Nothing but the registry's own deletion frees the viewer, so a null pointer here shows that
    // Escape unloaded it rather than just hiding it.
    QVERIFY(viewer.isNull());
    // The main window was loaded inside the viewer's unload handler, so there was no moment
    // without a loaded window to report.
    QCOMPARE(ended.count(), 0);
    Form* main = windows.registry.loaded(kMain);
    QVERIFY(main != nullptr && main->isVisible());

    // On the main window, as its close box: the last window unloads and the program ends.
    QApplication::setActiveWindow(main);
    QTest::keyClick(main, Qt::Key_Escape);
    QVERIFY(!windows.registry.anyLoaded());
    QTRY_COMPARE(ended.count(), 1);
}

void TestForms::handlerFormsKeepTheWindowUsable() {
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    QStringList steps;

    // Without a trap: one message that names what failed; the window goes on.
    bool failing = true;
    // The text given here becomes the start of the message if the handler throws: "Opening the
    // file failed.", a blank line, then the error's own text.
    form.on(form.buttons[0], &QPushButton::clicked, QStringLiteral("Opening the file"), [&] {
        steps << QStringLiteral("first");
        if (failing) {
            throw platform::Error(QStringLiteral("No viewer."));
        }
        steps << QStringLiteral("second");
    });
    form.buttons[0]->click();
    QCOMPARE(steps, (QStringList{"first"}));
    QCOMPARE(windows.system.messages.size(), 1);
    QCOMPARE(windows.system.messages.front().prompt,
             QStringLiteral("Opening the file failed.\n\nNo viewer."));
    QCOMPARE(windows.system.messages.front().code, 48);
    QCOMPARE(windows.system.messages.front().title, QStringLiteral("Keys"));
    failing = false;
    // The handler is still connected after its failure. This time it runs to its end and adds no
    // message.
    form.buttons[0]->click();
    QCOMPARE(steps, (QStringList{"first", "first", "second"}));
    QCOMPARE(windows.system.messages.size(), 1);

    // A click handler is named by its button's caption.
    auto* viewIt = new QPushButton(QStringLiteral("View it"), &form);
    form.onClick(viewIt, [] { throw platform::Error(QStringLiteral("gone")); });
    viewIt->click();
    QCOMPARE(windows.system.messages.back().prompt, QStringLiteral("\"View it\" failed.\n\ngone"));

    // With a trap: the trap runs instead of the rest.
    steps.clear();
    // The first function is the body, the second the trap that is called when the body throws. The
    // error goes no further.
    Form::trapped(
        [&] {
            steps << QStringLiteral("step");
            throw platform::Error(QStringLiteral("x"));
        },
        [&] { steps << QStringLiteral("trap"); });
    QCOMPARE(steps, (QStringList{"step", "trap"}));

    // Errors ignored one by one: the failing step is skipped, the next runs.
    steps.clear();
    // Each step is a function of its own, as an error ends the function it is thrown in and
    // nothing else.
    Form::ignoringErrors({[&] { steps << QStringLiteral("1"); },
                          [&] { throw platform::Error(QStringLiteral("x")); },
                          [&] { steps << QStringLiteral("3"); }});
    QCOMPARE(steps, (QStringList{"1", "3"}));
}

void TestForms::ticksInsideAHandlerAreSkipped() {
    Windows windows;
    QStringList log;
    // The real system, not the fake one: its message box opens a window with an event loop, in
    // which timers could fire.
    platform::DesktopSystem desktop;
    KeysForm form(windows.registry, desktop, log);
    form.Timer1.setInterval(5);
    QTRY_VERIFY(form.ticks > 2);

    // A real modal box spins its own loop inside the handler; no tick runs in it.
    int ticksWhileOpen = -1;
    form.runHandler(QStringLiteral("Asking"), [&] {
        const int ticksAtOpen = form.ticks;
        // 200 ms hold some forty of the timer's 5 ms intervals, ample for a tick to slip in. The
        // count is taken before the box is closed.
        QTimer::singleShot(200, [&] {
            ticksWhileOpen = form.ticks - ticksAtOpen;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Returns only once the timer above has pressed OK, which keeps the local variables that
        // the timer refers to alive.
        desktop.messageBox(QStringLiteral("wait"), 48, QStringLiteral("Keys"));
    });
    QCOMPARE(ticksWhileOpen, 0);
    const int afterClose = form.ticks;
    QTRY_VERIFY(form.ticks > afterClose);
}

void TestForms::quickTimerTicksAfterEachHandlerOfItsWindow() {
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    // A second window on the same registry, whose timer is never started. It shows that a handler
    // wakes the timer of its own window and no other.
    KeysForm other(windows.registry, windows.system, log);
    form.Timer1.setInterval(1);
    QVERIFY(form.Timer1.isTicking());
    // A timer this quick ticks once after it is set and then rests until something wakes it,
    // unlike one with a longer interval, which goes on by itself.
    QTRY_COMPARE(form.ticks, 1);
    // Each wait for no tick spans many of the timer's 1 ms intervals: a tick that something
    // woke would come in the first of them.
    QTest::qWait(50);
    QCOMPARE(form.ticks, 1);  // nothing has changed, so nothing wakes it

    // A handler of the window has run, so the timer is owed one tick.
    form.buttons[0]->click();
    QTRY_COMPARE(form.ticks, 2);
    other.buttons[0]->click();
    QTest::qWait(30);
    QCOMPARE(form.ticks, 2);

    // A tick due while a handler's box is open comes once the handler has ended.
    windows.system.whileBoxOpen = [&] { QTest::qWait(30); };
    other.runHandler(QStringLiteral("Asking"), [&] {
        // Makes a tick due although no handler of `form` has run. Without it the timer would rest,
        // and the check inside the handler would prove nothing.
        form.Timer1.rearm();
        windows.system.messageBox(QStringLiteral("?"), 48, QStringLiteral("Keys"));
        // A failure here leaves the lambda alone; the test still counts as failed.
        QCOMPARE(form.ticks, 2);
    });
    QTRY_COMPARE(form.ticks, 3);

    form.Timer1.stop();
    // A stopped timer is not woken by a handler either.
    form.buttons[0]->click();
    QTest::qWait(30);
    QCOMPARE(form.ticks, 3);
}

void TestForms::tickWhileAHandlerRepaintsComesOnceAfterIt_data() {
    QTest::addColumn<int>("interval");
    QTest::newRow("every 20 ms") << 20;
    QTest::newRow("as soon as possible") << Timer::kAsSoonAsPossibleMs;
}

void TestForms::tickWhileAHandlerRepaintsComesOnceAfterIt() {
    QFETCH(int, interval);
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    form.Timer1.setInterval(interval);
    QTRY_VERIFY(form.ticks > 0);

    // A handler that repaints for ten of the timer's intervals: none of its ticks runs inside.
    int ticksInside = -1;
    form.runHandler(QStringLiteral("Long"), [&] {
        const int atStart = form.ticks;
        // The quickest timer rests after its first tick, so one is made due here. For the 20 ms
        // timer it starts the interval afresh.
        form.Timer1.rearm();
        // 200 ms are ten intervals of 20 ms. However many come due, one tick is owed afterwards.
        repaintFor(200);
        ticksInside = form.ticks - atStart;
    });
    QCOMPARE(ticksInside, 0);
    // Read before the event loop turns again, so the owed tick is not counted in it yet.
    const int afterHandler = form.ticks;
    if (interval == Timer::kAsSoonAsPossibleMs) {
        QTRY_COMPARE(form.ticks, afterHandler + 1);
        QTest::qWait(30);  // many intervals, in the first of which a second tick would come
        QCOMPARE(form.ticks, afterHandler + 1);
        return;
    }
    // The one owed tick comes from the event loop, before the next whole interval is up.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(form.ticks, afterHandler + 1);
    // The regular ticks go on after the owed one.
    QTRY_VERIFY(form.ticks > afterHandler + 1);
}

void TestForms::inputWhileAHandlerRepaintsWaitsForItsEnd_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("Enter on a button") << true;
}

void TestForms::inputWhileAHandlerRepaintsWaitsForItsEnd() {
    QFETCH(bool, byKey);
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Command3 has the focus while Command2 is the default, so the log also shows that a key held
    // back still reaches the focused button.
    QPushButton* target = form.buttons[2];
    target->setFocus();

    QStringList pressedInside;
    form.runHandler(QStringLiteral("Long"), [&] {
        // Input that arrives while the handler repaints.
        if (byKey) {
            testsupport::postKey(&form, Qt::Key_Return);
        } else {
            // Posted, not sent: the event lies in the queue and is delivered by the nested loop
            // below, in the middle of the handler.
            testsupport::postClick(target);
        }
        repaintFor(50);
        // A copy taken before the handler ends. The log itself may change right after that.
        pressedInside = log;
    });
    QVERIFY(pressedInside.isEmpty());
    QTRY_COMPARE(log, QStringList{"Command3"});
    testsupport::untilIdle();
    QCOMPARE(log, QStringList{"Command3"});  // once, not again
}

void TestForms::listBoxChoicesAndClicks() {
    platform::forms::ListBox list;
    QStringList events;
    connect(&list, &platform::forms::ListBox::Click, &list,
            [&] { events << QStringLiteral("Click %1").arg(list.ListIndex()); });
    connect(&list, &platform::forms::ListBox::DblClick, &list,
            [&] { events << QStringLiteral("DblClick %1").arg(list.ListIndex()); });
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QCOMPARE(list.ListIndex(), -1);
    // The empty string is an entry like any other and counts towards the four.
    list.AddItems({QStringLiteral("b"), QStringLiteral("a"), QString()});
    list.AddItem(QStringLiteral("a"));
    QCOMPARE(list.ListCount(), 4);
    QCOMPARE(list.List(1), QStringLiteral("a"));  // in the order added, never sorted
    QCOMPARE(list.List(2), QString());
    QCOMPARE(list.ListIndex(), -1);
    QVERIFY(events.isEmpty());

    // A choice made by code raises Click just as the user's does, before the call returns.
    list.setListIndex(2);  // by code
    QCOMPARE(events, (QStringList{"Click 2"}));
    list.setFocus();  // taking the focus chooses nothing
    QCOMPARE(list.ListIndex(), 2);

    events.clear();
    const QPoint row3 = testsupport::entryCentre(list, 3);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row3);
    QCOMPARE(events, (QStringList{"Click 3"}));
    // In a plain Qt list a click with Ctrl can take the choice away. Here it neither does that nor
    // raises a Click, as the events compared after the next key show.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, row3);
    QCOMPARE(list.ListIndex(), 3);  // one entry stays chosen
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(events, (QStringList{"Click 3", "Click 2"}));
    // A click on the entry already chosen is a click too; the choice stays.
    const QPoint row2 = testsupport::entryCentre(list, 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row2);
    QCOMPARE(events, (QStringList{"Click 3", "Click 2", "Click 2"}));
    QCOMPARE(list.ListIndex(), 2);

    events.clear();
    const QPoint row0 = testsupport::entryCentre(list, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row0);
    // The double click raises a DblClick and no second Click.
    QCOMPARE(events, (QStringList{"Click 0", "DblClick 0"}));

    // Entries changed in place: the chosen one taken out leaves no choice, raising no Click; a
    // key then starts from the top, as in a list refilled.
    events.clear();
    // The choice is on entry 0; renaming another entry does not move it.
    list.setList(1, "a, renamed");
    QCOMPARE(list.List(1), QStringLiteral("a, renamed"));
    QCOMPARE(list.ListIndex(), 0);
    list.RemoveItem(0);
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.List(0), QStringLiteral("a, renamed"));
    QCOMPARE(list.ListIndex(), -1);
    // Chosen again by code, so that forgetChoice has something to forget. The Click this raises is
    // cleared away first.
    list.setListIndex(2);
    events.clear();
    list.forgetChoice();
    QCOMPARE(list.ListIndex(), -1);
    QVERIFY(events.isEmpty());
    // With no entry chosen, Down goes to entry 0 and not to the one after the forgotten choice,
    // which was 2.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(events, (QStringList{"Click 0"}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.viewport()->rect().bottomLeft());
    QCOMPARE(list.ListIndex(), 0);  // a click below the entries keeps the choice

    events.clear();
    // Emptying the list takes the choice away without a Click, like removing the chosen entry
    // does.
    list.Clear();
    QCOMPARE(list.ListCount(), 0);
    QCOMPARE(list.ListIndex(), -1);
    QVERIFY(events.isEmpty());
}

void TestForms::nothingActsWhileAHandlerWaits_data() {
    QTest::addColumn<bool>("repaint");  // else a real modal box is open
    QTest::addColumn<WhileWaiting>("input");
    // The log as it stood while "Ask" was still waiting, then the log once its handler has ended
    // and the event loop has gone idle. `windowLeft` tells whether the window has been unloaded by
    // then.
    QTest::addColumn<QStringList>("logWhileWaiting");
    QTest::addColumn<QStringList>("logAfter");
    QTest::addColumn<bool>("windowLeft");

    const QStringList waiting{"asking"};
    const QStringList asked{"asking", "asked"};
    // While a box is open, the window's other controls take no action from any source; an
    // unload asked for meanwhile comes once the handler has ended.
    QTest::newRow("box open, Back to Main pressed through the accessibility bus")
        << false << WhileWaiting::ReaderPressesBack << waiting << asked << false;
    QTest::newRow("box open, Enter sent to the window")
        << false << WhileWaiting::EnterPressesBack << waiting << asked << false;
    // The close is neither lost nor done at once: the handler still writes "asked", and the unload
    // follows.
    QTest::newRow("box open, the window's close box")
        << false << WhileWaiting::CloseBox << waiting << asked << true;
    QTest::newRow("box open, a list entry chosen through the accessibility bus")
        << false << WhileWaiting::ReaderChoosesInTheList << waiting << asked << false;
    QTest::newRow("box open, an option toggled through the accessibility bus")
        << false << WhileWaiting::ReaderTogglesAnOption << waiting << asked << false;
    QTest::newRow("box open, a drive picked in the drive list's own window")
        << false << WhileWaiting::ReaderPicksADrive << waiting << asked << false;
    // A long handler that repaints: a press through the bus waits for it, as held input does.
    QTest::newRow("repainting, Back to Main pressed through the accessibility bus")
        << true << WhileWaiting::ReaderPressesBack << waiting
        << QStringList{"asking", "asked", "back"} << true;
    QTest::newRow("repainting, the window's close box")
        << true << WhileWaiting::CloseBox << waiting << asked << true;
}

void TestForms::nothingActsWhileAHandlerWaits() {
    QFETCH(bool, repaint);
    QFETCH(WhileWaiting, input);
    QFETCH(QStringList, logWhileWaiting);
    QFETCH(QStringList, logAfter);
    QFETCH(bool, windowLeft);
    Windows windows;
    // A real box is needed here, as the question is what reaches the window behind it.
    platform::DesktopSystem desktop;
    QStringList log;
    windows.registry.define(QStringLiteral("asking"), [&](FormRegistry& registry) {
        return new AskingForm(registry, desktop, log);
    });
    auto* form = static_cast<AskingForm*>(windows.registry.show(QStringLiteral("asking")));
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->repaintInstead = repaint;
    // A known state to compare with at the end: entry 1 and option B. The lines these choices
    // write are cleared from the log below.
    form->List1->setListIndex(1);
    form->findChild<QRadioButton*>(QStringLiteral("B"))->setChecked(true);
    const int drive = form->Drive1->currentIndex();
    log.clear();
    // The handler is expected to outlast a request to unload its window, so the tests ask this
    // pointer before they rely on `form`.
    const QPointer<AskingForm> window(form);

    QStringList seenWhileWaiting;
    bool loadedWhileWaiting = false;
    // For a box the timer fires as soon as the box's event loop starts. For the repainting handler
    // the input comes 50 ms into its 400 ms.
    QTimer::singleShot(repaint ? 50 : 0, form, [&] {
        switch (input) {
            case WhileWaiting::ReaderPressesBack:
                testsupport::readerPresses(form->Back);
                break;
            case WhileWaiting::EnterPressesBack:
                QTest::keyClick(form, Qt::Key_Return);
                break;
            case WhileWaiting::CloseBox:
                form->close();
                break;
            case WhileWaiting::ReaderChoosesInTheList:
                testsupport::readerSelectsRow(form->List1, 0);
                break;
            case WhileWaiting::ReaderPicksADrive:
                form->Drive1->setCurrentIndex(form->Drive1->count() - 1);
                break;
            case WhileWaiting::ReaderTogglesAnOption:
                testsupport::readerToggles(form->findChild<QRadioButton*>(QStringLiteral("A")));
                break;
        }
        // The log is looked at by the second timer after 300 ms, when a press that was not held
        // back would have run already, and before the nested loop ends at 400 ms.
        if (repaint) {
            return;  // the handler looks in its own time
        }
        QVERIFY(testsupport::pressesTaken(form));
        seenWhileWaiting = log;
        loadedWhileWaiting = window && windows.registry.loaded(QStringLiteral("asking")) == form;
        // Deletes now whatever has been marked for it. A window let go too early would die here,
        // and `window` would be null below.
        flushDeletes();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Closing the box lets the waiting handler go on to its last line.
            box->button(QMessageBox::No)->click();
        }
    });
    if (repaint) {
        QTimer::singleShot(300, form, [&] {
            seenWhileWaiting = log;
            loadedWhileWaiting =
                window && windows.registry.loaded(QStringLiteral("asking")) == form;
        });
    }
    // Runs the handler to its end before it returns, so the timers that act during the wait had to
    // be set before this line.
    form->Ask->click();
    QCOMPARE(seenWhileWaiting, logWhileWaiting);
    QVERIFY(loadedWhileWaiting);
    QVERIFY(window);

    // The unload that was held back comes from the event loop after the handler, not necessarily
    // before click returns.
    QTRY_COMPARE(windows.registry.isLoaded(QStringLiteral("asking")), !windowLeft);
    testsupport::untilIdle();
    flushDeletes();
    QCOMPARE(log, logAfter);
    if (windowLeft) {
        QVERIFY(!window);
        // The window is deleted, so `form` must not be used from here on.
        return;
    }
    // The window goes on as it was, and its controls act again.
    QCOMPARE(form->List1->ListIndex(), 1);
    QCOMPARE(form->Drive1->currentIndex(), drive);
    QVERIFY(form->findChild<QRadioButton*>(QStringLiteral("B"))->isChecked());
    // The same button that did nothing during the wait works once the handler has ended, so the
    // hold does not outlast it.
    form->Back->click();
    QCOMPARE(log, logAfter + QStringList{"back"});
    QVERIFY(!windows.registry.isLoaded(QStringLiteral("asking")));
}

void TestForms::pressDuringNestedLoopOutsideAnyHandlerRunsAtOnce() {
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // With no handler to wait for, a press through the bus during a nested event loop is taken.
    testsupport::readerPresses(form.buttons[0]);
    QEventLoop loop;
    // The loop ends once the press's click has been sent and whatever it set off has run.
    connect(form.buttons[0], &QPushButton::clicked, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Ends the loop after 5 s if the press never arrives, so the check below fails instead of the
    // test hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    platform::forms::HandlerScope::execNestedLoop(loop);
    QCOMPARE(log, QStringList{"Command1"});
}

void TestForms::stepOffGuiThreadHoldsTicksBackOutsideAnyHandler() {
    Windows windows;
    QStringList log;
    KeysForm form(windows.registry, windows.system, log);
    form.Timer1.setInterval(Timer::kAsSoonAsPossibleMs);
    // Lets the first tick pass. The timer then rests, and the single tick made due below can be
    // counted exactly.
    QTRY_VERIFY(form.ticks > 0);
    // The step works on what the window's ticks touch, so that none may come meanwhile.
    // Outside any handler, as a window's load at the program's start.
    form.Timer1.rearm();
    const int before = form.ticks;
    // Returns only once the 100 ms of work have ended on the other thread, so the comparison that
    // follows covers the whole step.
    platform::forms::runOffGuiThread([] { QThread::msleep(100); });
    QCOMPARE(form.ticks, before);
    // The tick owed comes afterwards, once.
    const int after = form.ticks;
    QTRY_COMPARE(form.ticks, after + 1);
    QTest::qWait(30);  // many intervals, in the first of which a second tick would come
    QCOMPARE(form.ticks, after + 1);
}

void TestForms::windowUnloadedBeforeARepaintGoesOnceTheHandlerHasEnded() {
    Windows windows;
    QPointer<Form> main = windows.registry.show(kMain);
    // Loaded but not shown. The handler below belongs to this window while another one is
    // unloaded.
    Form* viewer = windows.registry.load(QStringLiteral("viewer"));
    bool aliveAfterTheRepaint = false;
    // As the main window's "Config": it unloads itself, then the next window's load repaints.
    viewer->runHandler(QStringLiteral("Next"), [&] {
        windows.registry.unload(main);
        // The nested loop is where a pending deletion could come too early. The flag is read after
        // the loop, while the handler still runs.
        repaintFor(50);
        aliveAfterTheRepaint = !main.isNull();
    });
    QVERIFY(aliveAfterTheRepaint);
    // With the handler over, nothing holds the window any more and the deletion goes through.
    flushDeletes();
    QVERIFY(main.isNull());
}

void TestForms::entryThroughTheDispatcherDuringAWait_data() {
    using platform::forms::Entry;
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<bool>("inBox");  // else in a handler's nested event loop
    // How often the action has run when looked at during the wait, and how often in total at the
    // end. 1 and 1 means run at once and not repeated; 0 and 1 means held back until the handler
    // ended.
    QTest::addColumn<int>("runsDuring");
    QTest::addColumn<int>("runsAfter");
    QTest::addColumn<bool>("refused");

    // A request of a kind that no window knows of yet, as a signal's, waits for the handler.
    QTest::newRow("a request, in a nested event loop")
        << Entry::Request << false << 0 << 1 << false;
    QTest::newRow("a request, in a modal box") << Entry::Request << true << 0 << 1 << false;
    QTest::newRow("a press, in a nested event loop") << Entry::Press << false << 0 << 1 << false;
    // Refused for good: the action does not run later either, and the refusal callback is called
    // instead.
    QTest::newRow("a press, in a modal box") << Entry::Press << true << 0 << 0 << true;
    QTest::newRow("a choice, in a modal box") << Entry::Choice << true << 0 << 0 << true;
    QTest::newRow("a choice, in a nested event loop") << Entry::Choice << false << 1 << 1 << false;
    // Refused in a nested event loop, where a press is only held back.
    QTest::newRow("View Updates, in a nested event loop")
        << Entry::ViewUpdates << false << 0 << 0 << true;
    // Leaving the program does not wait for the box to be answered.
    QTest::newRow("Exit, in a modal box") << Entry::Exit << true << 1 << 1 << false;
}

void TestForms::entryThroughTheDispatcherDuringAWait() {
    QFETCH(platform::forms::Entry, entry);
    QFETCH(bool, inBox);
    QFETCH(int, runsDuring);
    QFETCH(int, runsAfter);
    QFETCH(bool, refused);
    platform::DesktopSystem desktop;
    QObject context;
    int runs = 0;
    bool wasRefused = false;
    // Differs from any expected count, so a timer that never fired cannot pass for "ran 0 times".
    int seenDuring = -1;
    {
        // Makes the dispatcher see a running handler for as long as this block lasts. The checks
        // after the block run with the handler over, when held entries may come.
        const platform::forms::HandlerScope handler;
        QEventLoop loop;
        QTimer::singleShot(0, &context, [&] {
            // Takes the kind of entry, the object the action belongs to, the action itself and
            // what to do if it is refused.
            platform::forms::dispatch(
                entry, &context, [&runs] { ++runs; }, [&wasRefused] { wasRefused = true; });
            // Whatever the door held back would have come by the next turn of the loop.
            QCoreApplication::processEvents();
            seenDuring = runs;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Ok)->click();
            } else {
                loop.quit();
            }
        });
        if (inBox) {
            desktop.messageBox(QStringLiteral("Waiting"), platform::msgbox::kExclamationOk,
                               QStringLiteral("Waiting"));
        } else {
            platform::forms::HandlerScope::execNestedLoop(loop);
        }
    }
    QCOMPARE(seenDuring, runsDuring);
    QCOMPARE(wasRefused, refused);
    QTRY_COMPARE(runs, runsAfter);
    // Given once: a second copy would be posted beside the first, before this.
    bool settled = false;
    // Posted events for one object arrive in the order they were posted. When this one has run, a
    // repeated action posted before it would have run too, so the last count is final.
    QMetaObject::invokeMethod(
        &context, [&settled] { settled = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(settled);
    QCOMPARE(runs, runsAfter);
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
