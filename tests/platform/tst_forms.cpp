#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"

using platform::forms::Form;
using platform::forms::FormRegistry;
using platform::forms::Timer;

namespace {

// A window that lives only in these tests: it writes what happens to it in a shared log.
class ProbeForm : public Form {
public:
    enum class OnUnload { Nothing, BackToMain, UnloadAgainThenBackToMain };

    ProbeForm(FormRegistry& registry, const QString& name, QStringList& log, OnUnload onUnload)
        : Form(registry, name), m_log(log), m_onUnload(onUnload), Timer1(addTimer("Timer1")) {
        connect(&Timer1, &Timer::tick, this, [this] { ++ticks; });
    }

    int ticks = 0;

protected:
    void Form_Load() override {
        m_log << objectName() + QStringLiteral(" load");
        Timer1.setInterval(5);
    }
    void openRecordsets() override { m_log << objectName() + QStringLiteral(" open"); }
    void closeRecordsets() override { m_log << objectName() + QStringLiteral(" close"); }
    void Form_Unload() override {
        m_log << objectName() + QStringLiteral(" unload");
        if (m_onUnload == OnUnload::UnloadAgainThenBackToMain) {
            registry().unload(this);
        }
        if (m_onUnload != OnUnload::Nothing) {
            registry().BackToMain(this);
        }
    }

private:
    QStringList& m_log;
    OnUnload m_onUnload;

public:
    Timer& Timer1;
};

struct Windows {
    Windows() {
        define(FormRegistry::kMain, ProbeForm::OnUnload::Nothing);
        define(QStringLiteral("viewer"), ProbeForm::OnUnload::BackToMain);
        define(QStringLiteral("editor"), ProbeForm::OnUnload::UnloadAgainThenBackToMain);
    }
    void define(const QString& name, ProbeForm::OnUnload onUnload) {
        registry.define(name, [this, name, onUnload](FormRegistry& r) {
            return new ProbeForm(r, name, log, onUnload);
        });
    }
    ProbeForm* form(const QString& name) { return static_cast<ProbeForm*>(registry.loaded(name)); }

    QStringList log;
    FormRegistry registry;
};

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void twipsBecomePixels_data();
    void twipsBecomePixels();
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
};

void TestForms::twipsBecomePixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("main width") << 5055 << 337;
    QTest::newRow("main height") << 2370 << 158;
    QTest::newRow("button") << 375 << 25;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("rounds to nearest") << 225 << 15;
    QTest::newRow("zero") << 0 << 0;
}

void TestForms::twipsBecomePixels() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(platform::forms::twips(twips), pixels);
}

void TestForms::centringFormula() {
    QCOMPARE(platform::forms::centredPlace(QSize(1024, 768), QSize(339, 181)), QPoint(343, 294));
    QCOMPARE(platform::forms::centredPlace(QSize(800, 600), QSize(800, 600)), QPoint(0, 0));

    QWidget window;
    window.resize(337, 158);
    platform::forms::centreOnScreen(window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window.pos(), screen.topLeft() +
                               QPoint(screen.width() / 2 - 337 / 2, screen.height() / 2 - 158 / 2));
}

void TestForms::showLoadsOnce() {
    Windows windows;
    Form* first = windows.registry.show(FormRegistry::kMain);
    Form* again = windows.registry.show(FormRegistry::kMain);
    QCOMPARE(first, again);
    QVERIFY(first->isVisible());
    QCOMPARE(first->objectName(), QStringLiteral("main"));
    QCOMPARE(windows.log, (QStringList{"main load", "main open"}));
}

void TestForms::hiddenWindowStaysLoadedAndTicks() {
    Windows windows;
    windows.registry.show(FormRegistry::kMain);
    windows.registry.hide(FormRegistry::kMain);
    ProbeForm* main = windows.form(FormRegistry::kMain);
    QVERIFY(main != nullptr);
    QVERIFY(!main->isVisible());
    const int ticks = main->ticks;
    QTRY_VERIFY(main->ticks > ticks + 2);
}

void TestForms::unloadRunsItsHandlerOnceAndLetsTheWindowGo() {
    Windows windows;
    QPointer<Form> main = windows.registry.show(FormRegistry::kMain);
    ProbeForm* probe = windows.form(FormRegistry::kMain);
    windows.registry.unload(main);
    windows.registry.unload(main);
    QVERIFY(!windows.registry.isLoaded(FormRegistry::kMain));
    QVERIFY(!probe->Timer1.isTicking());
    QVERIFY(!main->isVisible());
    QCOMPARE(windows.log, (QStringList{"main load", "main open", "main unload", "main close"}));
    flushDeletes();
    QVERIFY(main.isNull());
}

void TestForms::returnWithoutNewLoad() {
    Windows windows;
    Form* main = windows.registry.show(FormRegistry::kMain);
    windows.registry.hide(FormRegistry::kMain);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    windows.registry.BackToMain(viewer);
    QCOMPARE(windows.registry.loaded(FormRegistry::kMain), main);
    QVERIFY(main->isVisible());
    QVERIFY(!windows.registry.isLoaded(QStringLiteral("viewer")));
    QCOMPARE(windows.log.count(QStringLiteral("main load")), 1);
    QCOMPARE(windows.log.count(QStringLiteral("viewer unload")), 1);
}

void TestForms::returnWithNewLoad() {
    Windows windows;
    QPointer<Form> main = windows.registry.show(FormRegistry::kMain);
    ProbeForm* oldMain = windows.form(FormRegistry::kMain);
    oldMain->ticks = 99;
    windows.registry.unload(main);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    viewer->close();  // the close box returns as "Back to Main" does
    flushDeletes();
    QVERIFY(main.isNull());
    ProbeForm* newMain = windows.form(FormRegistry::kMain);
    QVERIFY(newMain != nullptr && newMain->isVisible());
    QCOMPARE(newMain->ticks, 0);  // fresh state
    QCOMPARE(windows.log, (QStringList{"main load", "main open", "main unload", "main close",
                                       "viewer load", "viewer open", "viewer unload", "main load",
                                       "main open", "viewer close"}));
}

void TestForms::unloadInsideTheUnloadHandlerDoesNothingMore() {
    Windows windows;
    Form* editor = windows.registry.show(QStringLiteral("editor"));
    windows.registry.BackToMain(editor);
    QCOMPARE(windows.log, (QStringList{"editor load", "editor open", "editor unload", "main load",
                                       "main open", "editor close"}));
    QVERIFY(windows.registry.loaded(FormRegistry::kMain)->isVisible());
}

void TestForms::closeBoxUnloadsAndTheLastUnloadEndsTheProgram() {
    Windows windows;
    QSignalSpy ended(&windows.registry, &FormRegistry::noWindowLoaded);
    Form* viewer = windows.registry.show(QStringLiteral("viewer"));
    viewer->close();
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 0);  // the viewer's return loaded the main window
    windows.registry.loaded(FormRegistry::kMain)->close();
    QVERIFY(!windows.registry.anyLoaded());
    QTRY_COMPARE(ended.count(), 1);
}

void TestForms::endRunsNoUnloadHandler() {
    Windows windows;
    windows.registry.show(FormRegistry::kMain);
    windows.registry.show(QStringLiteral("viewer"));
    windows.registry.End();
    QVERIFY(!windows.log.contains(QStringLiteral("viewer unload")));
    QVERIFY(!windows.log.contains(QStringLiteral("main unload")));
    windows.registry.loaded(QStringLiteral("viewer"))->close();
    QVERIFY(!windows.log.contains(QStringLiteral("viewer unload")));
}

void TestForms::restoringNeverShowsAHiddenWindow() {
    Windows windows;
    Form* main = windows.registry.show(FormRegistry::kMain);
    main->setWindowStateMinimised();
    QVERIFY(main->isWindowMinimised());
    main->setWindowStateNormal();
    QVERIFY(!main->isWindowMinimised());
    QVERIFY(main->isVisible());

    main->setWindowStateMinimised();
    main->hide();
    main->setWindowStateNormal();
    QVERIFY(!main->isVisible());
    QVERIFY(!main->isWindowMinimised());
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
