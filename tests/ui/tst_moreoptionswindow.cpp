/*
 * Drives the "More options" window through the whole program, from the buttons, keys, screen
 * reader actions and tray entry that reach it to the rows it leaves in the store. A local fixture
 * opens the windows in the operator's order and turns both the controls and the table into
 * NAME=VALUE texts, so that a test compares what is shown with what is stored. Each test body
 * builds its own program and store, so none depends on another having run. Tests with a matching
 * _data slot run once for each row it adds.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>
#include <latch>

#include "platform/forms/OffGuiThread.h"
#include "store/MoreOptions.h"
#include "support/HeldStore.h"
#include "support/ProgramFixture.h"
#include "support/ScreenReader.h"
#include "ui/main/DesktopRequestHandlers.h"
#include "watch/SettleTimes.h"

using platform::forms::Form;
using testsupport::ProgramFixture;

namespace {

const QString kMore = QStringLiteral("more_options");
const QString kConfig = QStringLiteral("config");
const QString kMain = QStringLiteral("main");

struct Program : ProgramFixture {
    // The main window, then the settings window from its "Config", as the operator goes.
    Form* openConfig() {
        // The main window has to be shown first, because the settings window is reached by the
        // click on its Command9 button. The click is handled before click() returns, so the window
        // can be looked up straight after it.
        show(kMain);
        control<QPushButton>(kMain, QStringLiteral("Command9"))->click();
        return loaded(kConfig);
    }
    Form* openMoreOptions() {
        openConfig();
        control<QPushButton>(kConfig, QStringLiteral("more_button"))->click();
        return loaded(kMore);
    }
    // These three look in the options window alone, so it must be loaded when they are called.
    // They take the name of the control, with underscores, and not the name of the option, which
    // has hyphens.
    QCheckBox* onOff(const QString& name) const { return control<QCheckBox>(kMore, name); }
    QSpinBox* number(const QString& name) const { return control<QSpinBox>(kMore, name); }
    QPushButton* button(const QString& name) const { return control<QPushButton>(kMore, name); }
    // What the window shows, as NAME=VALUE in the registry's order.
    QStringList shown() const {
        QStringList values;
        for (const store::MoreOption& option : store::moreOptions()) {
            // Option names carry hyphens and control names underscores: "kept-text-limit" is
            // looked up as "kept_text_limit", while the text that is returned keeps the option's
            // own spelling.
            const QString name = QString(option.name).replace(u'-', u'_');
            // An on/off option is read from its check box and any other kind from its spin box, so
            // an option of a further kind would need a branch here. A ticked "watch" gives
            // "watch=on"; a spin box at 60 gives "poll-seconds=60".
            values << option.name + u'=' +
                          (option.kind == store::MoreOption::Kind::OnOff
                               ? QString::fromLatin1(onOff(name)->isChecked() ? "on" : "off")
                               : QString::number(number(name)->value()));
        }
        return values;
    }
    // The rows of the options' table, NAME=VALUE, sorted; none when there is no table.
    QStringList stored() {
        QStringList rows;
        // The table is looked for first because a store to which no options were saved may not
        // have it; such a store gives the same empty list as a table without rows.
        if (store.db().tableExists(QStringLiteral("morvick_options"))) {
            for (const testsupport::Row& row :
                 store.rows(QStringLiteral("morvick_options"), {"name", "value"})) {
                rows << row.join(u'=');
            }
        }
        // Sorting makes the result independent of the order in which the rows were written.
        // Expected lists for stored() are therefore alphabetical, with "poll-seconds" before
        // "same-length", unlike those for shown(), which follow the registry.
        rows.sort();
        return rows;
    }
    QRadioButton* configOption(const QString& name) const {
        return control<QRadioButton>(kConfig, name);
    }
};

// Listed in the registry's order, to be compared with shown(). It cannot be compared with
// stored(), whose rows are sorted.
const QStringList kDefaults = {"keep-changes=off", "kept-text-limit=64", "same-length=off",
                               "watch=off", "poll-seconds=60"};

}  // namespace

// Qt Test calls the private slots in the order of their declaration and takes a slot whose name
// ends in _data as the table of rows for the test of the same name. A new test must be declared
// here to be run.
class TestMoreOptionsWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAsLoaded();
    void everyControlIsInsideTheWindowAndReadable();
    void leavesForTheSettingsAsTheyWereChosen_data();
    void leavesForTheSettingsAsTheyWereChosen();
    void showsWhatTheStoreHoldsEachTimeItOpens();
    void keyboardAndReaderChangeTheOptions();
    void fromTheTrayAndBackToTheWindowShown_data();
    void fromTheTrayAndBackToTheWindowShown();
    void fromTheTrayDuringAWaitOpensAfterIt();
    void actionsWaitForAHeldStoreWithTheWindowsPainting_data();
    void actionsWaitForAHeldStoreWithTheWindowsPainting();
    void theWatchFollowsWhatIsSavedAndShowsItsLinks();
};

void TestMoreOptionsWindow::windowAsLoaded() {
    Program program;
    Form* more = program.openMoreOptions();
    QVERIFY(more != nullptr && more->isVisible());
    QCOMPARE(more->objectName(), kMore);
    QCOMPARE(more->windowTitle(), QStringLiteral("More options"));
    // Equal smallest and largest sizes are what keep the window from being resized.
    QCOMPARE(more->minimumSize(), more->maximumSize());
    QVERIFY(!(more->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(more->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(more->frameGeometry(), testsupport::centredFrame(more->size()));
    // "Back" as the default button means that a stray Enter leaves without saving; the "Enter" row
    // of the test on leaving relies on it.
    QCOMPARE(more->defaultButton(), program.button(QStringLiteral("back")));
    QCOMPARE(program.shown(), kDefaults);
    // The settings window waits behind it, loaded, with the main window unloaded as before.
    QVERIFY(program.loaded(kConfig) != nullptr && !program.loaded(kConfig)->isVisible());
    QVERIFY(program.loaded(kMain) == nullptr);
    QVERIFY(program.system.messages.isEmpty());
    // Opening it writes nothing.
    QVERIFY(program.stored().isEmpty());
}

void TestMoreOptionsWindow::everyControlIsInsideTheWindowAndReadable() {
    Program program;
    Form* more = program.openMoreOptions();
    // Just the direct children are taken, since their geometry is in the window's own coordinates.
    // A control inside a group is placed relative to that group and is checked against it further
    // down.
    const QList<QWidget*> controls = more->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        // A child that is a window of its own has its place on the screen and not in this window,
        // and a hidden one covers nothing, so neither can be judged here.
        if (control->isWindow() || !control->isVisible()) {
            continue;
        }
        QVERIFY2(more->rect().contains(control->geometry()), qPrintable(control->objectName()));
        for (QWidget* other : controls) {
            if (other != control && other->isVisible() && !other->isWindow()) {
                // Groups may touch but not share a pixel: a QRect that ends at x = 99 does not
                // intersect one that starts at x = 100.
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + u' ' + other->objectName()));
            }
        }
    }
    // Each option's control stands inside its group, says its caption to a screen reader and
    // shows it whole.
    for (const store::MoreOption& option : store::moreOptions()) {
        const QString name = QString(option.name).replace(u'-', u'_');
        // This search goes through all levels, unlike the one above, because the options' controls
        // sit one level down, inside their groups.
        auto* control = more->findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        auto* group = qobject_cast<QFrame*>(control->parentWidget());
        QVERIFY(group != nullptr);
        QCOMPARE(group->accessibleName(), option.group);
        // Both rectangles are in the group's coordinates: rect() starts at 0,0 and the control's
        // geometry is relative to its parent.
        QVERIFY(group->rect().contains(control->geometry()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(accessible->text(QAccessible::Name), option.caption);
        QCOMPARE(accessible->text(QAccessible::Description), option.help);
        // A check box draws its caption itself, so its size hint covers mark and text together. A
        // spin box has its caption in a separate label named after it, such as
        // "poll_seconds_label", and that label is measured instead.
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            QVERIFY(box->sizeHint().width() <= box->width());
        } else {
            auto* label = more->findChild<QLabel*>(name + QStringLiteral("_label"));
            // The buddy ties the label to its spin box, so that a mnemonic in the label would lead
            // to the right control.
            QVERIFY(label != nullptr && label->buddy() == control);
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
            QVERIFY(label->geometry().right() < control->geometry().left());
        }
    }
    for (const QString& heading : {QStringLiteral("heading_1"), QStringLiteral("heading_2")}) {
        auto* label = more->findChild<QLabel*>(heading);
        QVERIFY(label != nullptr);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }
}

// Two ways out press "Save" and store all five options; the other four leave nothing in the table.
// The expected rows are sorted as stored() sorts them, and they differ from the defaults in the
// two options the test changes: keep-changes and kept-text-limit.
void TestMoreOptionsWindow::leavesForTheSettingsAsTheyWereChosen_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("Save") << "Save"
                          << QStringList{"keep-changes=on", "kept-text-limit=9", "poll-seconds=60",
                                         "same-length=off", "watch=off"};
    QTest::newRow("Back") << "Back" << QStringList{};
    QTest::newRow("close box") << "close box" << QStringList{};
    QTest::newRow("Enter") << "Enter" << QStringList{};
    QTest::newRow("Escape") << "Escape" << QStringList{};
    QTest::newRow("Enter on Save")
        << "Enter on Save"
        << QStringList{"keep-changes=on", "kept-text-limit=9", "poll-seconds=60", "same-length=off",
                       "watch=off"};
}

void TestMoreOptionsWindow::leavesForTheSettingsAsTheyWereChosen() {
    QFETCH(QString, way);
    QFETCH(QStringList, stored);
    Program program;
    Form* config = program.openConfig();
    // A choice made in the settings window and not saved yet.
    program.configOption(QStringLiteral("Option2"))->click();
    program.control<QPushButton>(kConfig, QStringLiteral("more_button"))->click();
    Form* more = program.loaded(kMore);
    QVERIFY(more->isVisible() && !config->isVisible());
    // Both changes are made before any way out is taken, so an empty table afterwards shows that
    // they were dropped and not that there was nothing to write.
    program.onOff(QStringLiteral("keep_changes"))->click();
    program.number(QStringLiteral("kept_text_limit"))->setValue(9);

    if (way == QLatin1String("Save")) {
        program.button(QStringLiteral("save"))->click();
    } else if (way == QLatin1String("Back")) {
        program.button(QStringLiteral("back"))->click();
    } else if (way == QLatin1String("close box")) {
        more->close();
    } else if (way == QLatin1String("Escape")) {
        QTest::keyClick(more, Qt::Key_Escape);
    } else {
        // Return is sent to the window in both cases, and the focus decides what it does: on
        // "Save" it presses that button, on a check box it falls to the default button, "Back".
        // The focus must therefore be set before the key is sent.
        if (way == QLatin1String("Enter on Save")) {
            program.button(QStringLiteral("save"))->setFocus();
        } else {
            program.onOff(QStringLiteral("keep_changes"))->setFocus();
        }
        QTest::keyClick(more, Qt::Key_Return);
    }
    QCOMPARE(program.stored(), stored);
    QVERIFY(program.loaded(kMore) == nullptr);
    // The very settings window comes back, with its choice still made and nothing saved.
    QVERIFY(program.loaded(kConfig) == config && config->isVisible());
    QVERIFY(program.configOption(QStringLiteral("Option2"))->isChecked());
    // Option2 would be written as 2, so a 6 still in the record shows that the click in the
    // settings window has not been saved by leaving this one.
    QCOMPARE(program.store.single(QStringLiteral("ops"), QStringLiteral("SE")),
             QStringLiteral("6"));
    QVERIFY(program.system.messages.isEmpty());
    // The next opening is a fresh window.
    program.control<QPushButton>(kConfig, QStringLiteral("more_button"))->click();
    QVERIFY(program.loaded(kMore) != nullptr && program.loaded(kMore) != more);
}

void TestMoreOptionsWindow::showsWhatTheStoreHoldsEachTimeItOpens() {
    Program program;
    // Another program, say `--set`, writes the options while the settings window is open.
    program.openConfig();
    // Two of the five options get a row here. The other three have none and must be shown at their
    // defaults, which is why the list below mixes 100 and "on" with the default values.
    program.store.byAnotherProgram(QStringLiteral(
        "CREATE TABLE morvick_options (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "INSERT INTO morvick_options VALUES ('same-length', 'on'), ('kept-text-limit', '100');"));
    program.control<QPushButton>(kConfig, QStringLiteral("more_button"))->click();
    QCOMPARE(program.shown(), (QStringList{"keep-changes=off", "kept-text-limit=100",
                                           "same-length=on", "watch=off", "poll-seconds=60"}));
    program.button(QStringLiteral("back"))->click();
    // The change is made after the window was left once, so a window that kept the values of its
    // first reading would still show same-length as "on".
    program.store.byAnotherProgram(
        QStringLiteral("UPDATE morvick_options SET value = 'off' WHERE name = 'same-length'"));
    program.control<QPushButton>(kConfig, QStringLiteral("more_button"))->click();
    QCOMPARE(program.shown(), (QStringList{"keep-changes=off", "kept-text-limit=100",
                                           "same-length=off", "watch=off", "poll-seconds=60"}));
    // "Save" writes every option, changed or not.
    program.button(QStringLiteral("save"))->click();
    // Before the save the table held two rows; now it holds five, including options that were
    // never touched.
    QCOMPARE(program.stored(), (QStringList{"keep-changes=off", "kept-text-limit=100",
                                            "poll-seconds=60", "same-length=off", "watch=off"}));
}

void TestMoreOptionsWindow::keyboardAndReaderChangeTheOptions() {
    Program program;
    Form* more = program.openMoreOptions();
    // Until the window is active, QApplication::focusWidget() may be null and the walk with Tab
    // would record nothing.
    QVERIFY(QTest::qWaitForWindowActive(more));
    // Tab runs through the options in reading order, then the buttons.
    QStringList order;
    QWidget* focus = QApplication::focusWidget();
    // The walk stops after eight steps because Tab goes round and would come back to the first
    // option. If the focus is lost the list stays short and the comparison fails instead of the
    // loop using a null pointer.
    for (int i = 0; i < 8 && focus != nullptr; ++i) {
        order << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
    }
    QCOMPARE(order, (QStringList{"keep_changes", "kept_text_limit", "same_length", "watch",
                                 "poll_seconds", "link_health", "save", "back"}));

    QTest::keyClick(program.onOff(QStringLiteral("keep_changes")), Qt::Key_Space);
    QSpinBox* limit = program.number(QStringLiteral("kept_text_limit"));
    limit->setFocus();
    // Selecting the text first makes the typed digits replace the 64 that is there, where they
    // would otherwise be added to it.
    limit->selectAll();
    QTest::keyClicks(limit, QStringLiteral("5000"));  // above the highest: held at it
    // One step down from the limit gives the expected 499, so the typed 5000 must have been held
    // at 500. It also shows that the arrow key steps from the held value.
    QTest::keyClick(limit, Qt::Key_Down);
    testsupport::readerToggles(program.onOff(QStringLiteral("same_length")));
    QCOMPARE(program.shown(), (QStringList{"keep-changes=on", "kept-text-limit=499",
                                           "same-length=on", "watch=off", "poll-seconds=60"}));
    // A reader's press clicks as the button shows its press.
    testsupport::readerPresses(program.button(QStringLiteral("save")));
    // The press takes effect after a moment of the event loop, so the test waits for the window to
    // be unloaded before it reads the table.
    QTRY_VERIFY(program.loaded(kMore) == nullptr);
    QCOMPARE(program.stored(), (QStringList{"keep-changes=on", "kept-text-limit=499",
                                            "poll-seconds=60", "same-length=on", "watch=off"}));
}

void TestMoreOptionsWindow::fromTheTrayAndBackToTheWindowShown_data() {
    QTest::addColumn<QString>("window");  // shown when the tray's entry is chosen
    QTest::addColumn<bool>("minimised");
    // The minimised flag is read for the main window alone; for the other windows it is false and
    // is compared as such after the return.
    QTest::newRow("main") << kMain << false;
    QTest::newRow("main, minimised") << kMain << true;
    QTest::newRow("All Links") << QStringLiteral("all_link") << false;
    QTest::newRow("Updates") << QStringLiteral("updates") << false;
    QTest::newRow("Link Menu") << QStringLiteral("L_Menu") << false;
    QTest::newRow("settings") << kConfig << false;
}

void TestMoreOptionsWindow::fromTheTrayAndBackToTheWindowShown() {
    QFETCH(QString, window);
    QFETCH(bool, minimised);
    Program program;
    // This connects the tray's entries to handlers that work on this program's windows. It has to
    // come before the first call of desktop.moreOptions().
    program.system.takeDesktopRequests(ui::desktopRequests(program.windows));
    Form* main = program.show(kMain);
    Form* from = main;
    if (window != kMain) {
        // The main window stays loaded but hidden, so that the window named by the row is the one
        // on screen when the tray's entry is chosen.
        main->hide();
        from = program.show(window);
    } else if (minimised) {
        main->setWindowStateMinimised();
    }
    program.system.desktop.moreOptions();
    Form* more = program.loaded(kMore);
    QVERIFY(more != nullptr && more->isVisible());
    // The window that was shown is hidden and not unloaded: the same object must still be found
    // under its name, because "Back" brings that very one back.
    QVERIFY(!from->isVisible() && program.loaded(window) == from);
    // Chosen again while it is shown, it stays the one window shown.
    program.system.desktop.moreOptions();
    QVERIFY(program.loaded(kMore) == more && more->isVisible());
    QVERIFY(!from->isVisible());

    program.button(QStringLiteral("back"))->click();
    QVERIFY(program.loaded(kMore) == nullptr);
    QVERIFY(program.loaded(window) == from && from->isVisible());
    // Coming back must not restore a minimised window to its normal size, nor minimise one that
    // was open.
    QCOMPARE(from->isWindowMinimised(), minimised);
    QVERIFY(program.system.messages.isEmpty());
}

void TestMoreOptionsWindow::fromTheTrayDuringAWaitOpensAfterIt() {
    Program program;
    program.system.takeDesktopRequests(ui::desktopRequests(program.windows));
    Form* main = program.show(kMain);
    // Chosen while a handler's work runs off the GUI thread, as a pass's does.
    std::latch chosen(1);
    // It starts as true so that just the check made in the timer's handler, during the wait, can
    // clear it.
    bool openedMeanwhile = true;
    // The timer is queued before the wait begins and fires in the event loop that runs during it.
    // The worker is blocked on the latch until this handler counts down, so the entry is certain
    // to be chosen while the work is still going on.
    QTimer::singleShot(0, main, [&] {
        program.system.desktop.moreOptions();
        openedMeanwhile = program.loaded(kMore) != nullptr;
        chosen.count_down();
    });
    // The latch and the flag are locals used by reference, and the check on the next line relies
    // on this call returning only once the work has ended.
    platform::forms::runOffGuiThread([&chosen] { chosen.wait(); });
    QVERIFY(!openedMeanwhile);
    // The request made during the wait is kept and not dropped: the window opens once the event
    // loop runs again.
    QTRY_VERIFY(program.loaded(kMore) != nullptr);
    QVERIFY(program.loaded(kMore)->isVisible() && !main->isVisible());
}

void TestMoreOptionsWindow::actionsWaitForAHeldStoreWithTheWindowsPainting_data() {
    QTest::addColumn<QString>("action");  // "open" or "Save"
    QTest::addColumn<bool>("letGo");      // or else held past the store's wait
    QTest::addColumn<QString>("box");     // how the box begins, or none
    QTest::addColumn<QString>("shown");   // the window shown after it
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<QStringList>("stored");
    // These are the defaults with same-length turned on, the one change the test makes before it
    // presses "Save".
    const QStringList saved = {"keep-changes=off", "kept-text-limit=64", "poll-seconds=60",
                               "same-length=on", "watch=off"};
    QTest::newRow("open, let go") << "open" << true << "" << kMore << true << QStringList{};
    // What the window shows is not what the store holds: it cannot save over it.
    QTest::newRow("open, held past the wait")
        << "open" << false << "The store could not be read" << kMore << false << QStringList{};
    // The canSave value is not checked in this row, because the options window is gone after a
    // save that worked.
    QTest::newRow("Save, let go") << "Save" << true << "" << kConfig << true << saved;
    QTest::newRow("Save, held past the wait")
        << "Save" << false << "The options could not be saved" << kMore << true << QStringList{};
}

void TestMoreOptionsWindow::actionsWaitForAHeldStoreWithTheWindowsPainting() {
    QFETCH(QString, action);
    QFETCH(bool, letGo);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(bool, canSave);
    QFETCH(QStringList, stored);
    Program program;
    program.openConfig();
    QPushButton* pressed = program.control<QPushButton>(kConfig, QStringLiteral("more_button"));
    if (action == QLatin1String("Save")) {
        // For "Save" the window is opened and changed while the store is still free, so that the
        // held store meets the press of "Save" and nothing before it.
        pressed->click();
        program.onOff(QStringLiteral("same_length"))->click();
        pressed = program.button(QStringLiteral("save"));
    }
    const int paints = testsupport::paintsWhileClickedOnAHeldStore(pressed, program.store, letGo);
    // Paints can be counted during the click only if the event loop keeps running while the store
    // is waited for. A wait that blocked the GUI thread would leave the count near zero.
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    QStringList boxes;
    for (const auto& message : std::as_const(program.system.messages)) {
        // Each prompt is cut to the length of the expected beginning, so the comparison ignores
        // the details that follow it. Comparing whole lists also checks the number of boxes: one
        // where one is expected, and otherwise none.
        boxes << message.prompt.left(box.size());
    }
    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QVERIFY(program.loaded(shown) != nullptr && program.loaded(shown)->isVisible());
    // The "Save" button can be looked up only while its window is loaded, which is not so after a
    // save that worked.
    if (shown == kMore) {
        QCOMPARE(program.button(QStringLiteral("save"))->isEnabled(), canSave);
    }
    QCOMPARE(program.stored(), stored);
}

// This makes the program's main(), which runs the slots declared in the class. The test defined
// below it is run too, since its declaration stands in the class above. The .moc include is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMoreOptionsWindow)
#include "tst_moreoptionswindow.moc"

namespace {

// The link health as a screen reader meets it: each group's line, its links indented.
QStringList healthLines(const ProgramFixture& program) {
    QStringList lines;
    auto* tree =
        program.control<QTreeWidget>(QStringLiteral("link_health"), QStringLiteral("health"));
    // A tree that is not there and one without groups both give an empty list, which the last
    // check of the test below accepts as "nothing is watched".
    for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree->topLevelItem(i);
        lines << group->text(0);
        for (int k = 0; k < group->childCount(); ++k) {
            // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside a
            // link's name or path is left as it is.
            lines << QStringLiteral("  %1 | %2")
                         .arg(group->child(k)->text(0), group->child(k)->text(1));
        }
    }
    return lines;
}

}  // namespace

void TestMoreOptionsWindow::theWatchFollowsWhatIsSavedAndShowsItsLinks() {
    Program program;
    program.system.takeDesktopRequests(ui::desktopRequests(program.windows));
    // One link points to a file that exists and one to a path at which nothing has been made, so a
    // single start of the watch has to report both kinds.
    const QString a = program.store.makeFile(QStringLiteral("a.log"), 2);
    const QString gone = program.store.folder() + QStringLiteral("/gone.log");
    program.store.addLink(QStringLiteral("A log"), a, QStringLiteral("2"));
    program.store.addLink(QStringLiteral("Gone"), gone, QStringLiteral("0"));
    program.show(kMain);
    program.tick(kMain, QStringLiteral("Timer3"));
    // From the tray, the main window stays loaded behind it: saved on, the watch starts.
    program.system.desktop.moreOptions();
    program.onOff(QStringLiteral("watch"))->setChecked(true);
    // The warning must be announced before "Save", which starts the watch that prints it. Qt Test
    // fails the test if the announced message does not come, so this line is also a check.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("A linked file is missing: Gone (%1)").arg(gone)));
    program.button(QStringLiteral("save"))->click();
    QTRY_VERIFY(program.loaded(kMore) == nullptr);
    // Both links lie in the store's folder, hence two links in one folder. The missing file counts
    // here too, and "Gone" is listed a second time under "Missing".
    const QString folder = QStringLiteral("Watched at once: 2 links in 1 folder");
    program.system.desktop.moreOptions();
    program.button(QStringLiteral("link_health"))->click();
    Form* health = program.loaded(QStringLiteral("link_health"));
    QVERIFY(health != nullptr && health->isVisible());
    QVERIFY(!program.loaded(kMore)->isVisible());
    // The groups fill as the watch gets to work, so the list is compared again and again until it
    // matches or the time runs out.
    QTRY_COMPARE(healthLines(program),
                 (QStringList{folder, "  A log | " + a, "  Gone | " + gone,
                              "Polled, on a filesystem that tells a watch nothing: 0 links",
                              "Polled, past the system's limit of watches: 0 links",
                              "Polled, as no watch could be had: 0 links", "Missing: 1 link",
                              "  Gone | " + gone, "Unreadable: 0 links", "Not a file: 0 links"}));
    QCOMPARE(program.system.problems.size(), 1);
    // It follows the watch while open: a file that comes back is no longer missing.
    QFile back(gone);
    QVERIFY(back.open(QIODevice::WriteOnly));
    back.write("here\n");
    // Closing writes the buffered text out, so the file is complete before the wait for the watch
    // begins.
    back.close();
    // The watch may let a change settle before it acts on it, so the wait is the longest settling
    // time plus three seconds instead of the macro's usual limit.
    QTRY_VERIFY_WITH_TIMEOUT(healthLines(program).contains(QStringLiteral("Missing: 0 links")),
                             watch::SettleTimes::kLongestMs + 3000);
    // The file's return is recorded as one row, with the 0 that the link was added with. The link
    // whose file did not change has no row.
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc", "dato"}),
             (std::vector<testsupport::Row>{{"Gone", "0"}}));
    // Back to the window of options, then saved off: the watch stops and says so.
    program.control<QPushButton>(QStringLiteral("link_health"), QStringLiteral("back"))->click();
    QVERIFY(program.loaded(kMore)->isVisible());
    program.onOff(QStringLiteral("watch"))->setChecked(false);
    program.button(QStringLiteral("save"))->click();
    // The main window was the one on screen when the tray's entry was chosen, so saving leads back
    // to it. The options window is then opened afresh to reach the link health once more.
    QTRY_VERIFY(program.loaded(kMain) != nullptr && program.loaded(kMain)->isVisible());
    program.system.desktop.moreOptions();
    program.button(QStringLiteral("link_health"))->click();
    QTRY_VERIFY(healthLines(program).isEmpty());
    QVERIFY(program.control<QLabel>(QStringLiteral("link_health"), QStringLiteral("watch_state"))
                ->text()
                .contains(QStringLiteral("is off")));
}
