/*
 * Checks that list boxes and groups of option buttons keep the right choice, and signal Click as
 * often as they should, whatever a user, a screen reader or code does to them. In the tests with
 * tables, a row names a gesture; the test makes a first choice, starts recording the clicks, plays
 * the gesture in a switch, and compares the clicks and the choice left at the end. The recording
 * has to start after the first choice, since a choice made by code signals Click too. The widgets
 * are really shown, as the gestures need positions and focus.
 */
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/OptionButton.h"
#include "support/EventLoop.h"
#include "support/ListEntries.h"
#include "support/ScreenReader.h"

using platform::forms::ListBox;
using platform::forms::OptionButton;

namespace {

// What the user or a screen reader does to a list that has a chosen entry.
enum class ListGesture {
    // Below the entries there is only the empty part of the list's area, where a position belongs
    // to no entry.
    ClickBelowTheEntries,
    DoubleClickBelowTheEntries,
    ControlClickBelowTheEntries,
    DragFromTheChosenEntryToBelow,
    // In Qt's item views, Control with Space takes the selection off a selected entry; these lists
    // must keep it.
    ControlSpaceOnTheChosenEntry,
    ReaderUnselectsTheChosenEntry,
    ReaderChoosesTheFirstEntry,
    // The one gesture here that may leave the list without a choice: only code can do so.
    CodeChoosesNothing,
};

// The three kinds of list box, each with a few entries and the last one chosen.
struct Lists {
    // The caller owns the list, while the folder it shows belongs to this struct. The struct has
    // to outlive the list, so it is declared first in the test. Any kind but the two named gives a
    // plain list box.
    std::unique_ptr<ListBox> make(const QString& kind) {
        if (kind == QStringLiteral("file list")) {
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                QFile file(dir.filePath(QLatin1String(name)));
                if (!file.open(QIODevice::WriteOnly)) {
                    // QVERIFY cannot stand here, as it returns without a value from the function
                    // it is used in.
                    qFatal("cannot write a test file");
                }
            }
            auto files = std::make_unique<platform::forms::FileList>();
            files->setPath(dir.path());
            return files;
        }
        if (kind == QStringLiteral("folder list")) {
            QDir(dir.path()).mkpath(QStringLiteral("a"));
            QDir(dir.path()).mkpath(QStringLiteral("b"));
            auto folders = std::make_unique<platform::forms::FolderList>();
            folders->setPath(dir.path());
            return folders;
        }
        auto list = std::make_unique<ListBox>();
        list->AddItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        return list;
    }
    QTemporaryDir dir;
};

// Option buttons in a frame, as a window's group, and a button after them.
struct OptionWindow {
    // Each widget gets a parent under the window, which deletes it in the end; the pointers kept
    // in this struct own nothing.
    OptionWindow() {
        auto* layout = new QVBoxLayout(&window);
        auto* frame = new QFrame(&window);
        auto* inFrame = new QVBoxLayout(frame);
        for (const char* caption : {"A", "B", "C"}) {
            auto* option = new OptionButton(QLatin1String(caption), frame);
            // The name ties the parts together: the test finds an option by it, and both the
            // recorded clicks and chosen() report it.
            option->setObjectName(QLatin1String(caption));
            inFrame->addWidget(option);
            options << option;
        }
        layout->addWidget(frame);
        // Made after the options, as Qt's tab order follows the order of creation: Shift+Tab steps
        // from here back into the group, and Tab comes round to it.
        after = new QPushButton(QStringLiteral("after"), &window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
    }
    // The lambdas keep a reference to the caller's list, so it must live as long as clicks can
    // come. Called before the first choice is set, this would record that choice as well.
    void follow(QStringList& clicks) {
        for (OptionButton* option : options) {
            QObject::connect(option, &OptionButton::Click, option,
                             [&clicks, option] { clicks << option->objectName(); });
        }
    }
    // Gives the first checked option in the order A, B, C, or an empty name if none is checked.
    QString chosen() const {
        for (OptionButton* option : options) {
            if (option->isChecked()) {
                return option->objectName();
            }
        }
        return {};
    }

    QWidget window;
    QList<OptionButton*> options;
    QPushButton* after;
};

// What is done to the option group. The gestures of the reader and of code, and the click on
// another option, go to A, which no row has chosen at the start.
enum class OptionGesture {
    OpenTheWindow,
    TabFromTheButton,
    BacktabFromTheButton,
    Down,
    Up,
    ClickAnother,
    ClickTheChosen,
    ReaderToggles,
    ReaderPresses,
    CodeChecks,
};

}  // namespace

// The tables hold their columns by Qt's type system, so the enums must be known to it. This stands
// outside the unnamed namespace, as the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(ListGesture)
Q_DECLARE_METATYPE(OptionGesture)

class TestChoices : public QObject {
    Q_OBJECT
private slots:
    void listKeepsItsChoice_data();
    void listKeepsItsChoice();
    void choiceMadeByCodeInsideAClick();
    void optionGroupByKeyboardAndReader_data();
    void optionGroupByKeyboardAndReader();
};

void TestChoices::listKeepsItsChoice_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ListGesture>("gesture");
    // Clicks as ListIndex reads them in the Click, "chosen" standing for the entry chosen first.
    QTest::addColumn<QStringList>("clicks");
    // "chosen" for the entry chosen first, otherwise an index written as text, such as "0" or
    // "-1".
    QTest::addColumn<QString>("chosenAfter");

    const QStringList none;
    // Each of the eight gestures gets a row for each of the three kinds, 24 in all. The kind leads
    // the row's name, which keeps the names apart, as in "file list: a click below the entries".
    for (const QString kind : {"list box", "file list", "folder list"}) {
        const auto row = [&kind](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(what)));
        };
        row("a click below the entries")
            << kind << ListGesture::ClickBelowTheEntries << none << "chosen";
        row("a double-click below the entries")
            << kind << ListGesture::DoubleClickBelowTheEntries << none << "chosen";
        row("a control-click below the entries")
            << kind << ListGesture::ControlClickBelowTheEntries << none << "chosen";
        // The press on the chosen entry is its click; the drag off the entries changes nothing.
        row("a drag from the chosen entry to below the entries")
            << kind << ListGesture::DragFromTheChosenEntryToBelow << QStringList{"chosen"}
            << "chosen";
        row("control-space on the chosen entry")
            << kind << ListGesture::ControlSpaceOnTheChosenEntry << none << "chosen";
        row("a screen reader unselects the chosen entry")
            << kind << ListGesture::ReaderUnselectsTheChosenEntry << none << "chosen";
        row("a screen reader chooses another entry")
            << kind << ListGesture::ReaderChoosesTheFirstEntry << QStringList{"0"} << "0";
        // A list left without a choice is a change like another: Click comes, and ListIndex
        // already reads -1 in it.
        row("code leaves the list without a choice")
            << kind << ListGesture::CodeChoosesNothing << QStringList{"-1"} << "-1";
    }
}

void TestChoices::listKeepsItsChoice() {
    QFETCH(QString, kind);
    QFETCH(ListGesture, gesture);
    QFETCH(QStringList, clicks);
    QFETCH(QString, chosenAfter);
    Lists lists;
    std::unique_ptr<ListBox> list = lists.make(kind);
    // High enough to leave empty room below the few entries, which the gestures need.
    list->resize(200, 400);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    // Taken from the list itself, so the test does not rely on how many entries each kind shows.
    // With three entries this is 2.
    const int chosen = list->ListCount() - 1;
    list->setListIndex(chosen);
    QCOMPARE(list->ListIndex(), chosen);
    QStringList seen;
    connect(list.get(), &ListBox::Click, list.get(), [&] {
        // Read inside the handler, so the test also proves that the index has moved before Click
        // tells of it.
        const int index = list->ListIndex();
        seen << (index == chosen ? QStringLiteral("chosen") : QString::number(index));
    });

    QWidget* area = list->viewport();
    const QPoint onChosen = testsupport::entryCentre(*list, chosen);
    const QPoint below(onChosen.x(), area->height() - 10);
    // Guards the test itself: were there an entry at this point, the gestures would choose it and
    // the row would check something else.
    QVERIFY(!list->indexAt(below).isValid());
    switch (gesture) {
        case ListGesture::ClickBelowTheEntries:
            QTest::mouseClick(area, Qt::LeftButton, {}, below);
            break;
        case ListGesture::DoubleClickBelowTheEntries:
            QTest::mouseDClick(area, Qt::LeftButton, {}, below);
            break;
        case ListGesture::ControlClickBelowTheEntries:
            QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, below);
            break;
        case ListGesture::DragFromTheChosenEntryToBelow:
            QTest::mousePress(area, Qt::LeftButton, {}, onChosen);
            QTest::mouseMove(area, below);
            QTest::mouseRelease(area, Qt::LeftButton, {}, below);
            break;
        case ListGesture::ControlSpaceOnTheChosenEntry:
            list->setFocus();
            QTest::keyClick(list.get(), Qt::Key_Space, Qt::ControlModifier);
            break;
        case ListGesture::ReaderUnselectsTheChosenEntry:
            // Goes through the accessibility interface, as a reader would. The answer of
            // unselectRow is not looked at; what counts is the state of the list afterwards.
            QAccessible::queryAccessibleInterface(list.get())
                ->tableInterface()
                ->unselectRow(chosen);
            break;
        case ListGesture::ReaderChoosesTheFirstEntry:
            testsupport::readerSelectsRow(list.get(), 0);
            break;
        case ListGesture::CodeChoosesNothing:
            list->setListIndex(-1);
            break;
    }
    QCOMPARE(seen, clicks);
    QCOMPARE(list->ListIndex(),
             chosenAfter == QStringLiteral("chosen") ? chosen : chosenAfter.toInt());
}

void TestChoices::choiceMadeByCodeInsideAClick() {
    // A window's Click handler may choose another entry: that is a change of its own.
    ListBox list;
    list.AddItems({QStringLiteral("a"), QStringLiteral("b")});
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QStringList seen;
    connect(&list, &ListBox::Click, &list, [&] {
        // Noted before the choice is changed. After setListIndex the index would read 1 here, and
        // the 0 would be lost from the record.
        seen << QString::number(list.ListIndex());
        // Ends the chain: the Click for entry 1 comes to this same handler and chooses nothing
        // more.
        if (list.ListIndex() == 0) {
            list.setListIndex(1);
        }
    });
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, testsupport::entryCentre(list, 0));
    QCOMPARE(seen, (QStringList{"0", "1"}));
    QCOMPARE(list.ListIndex(), 1);
    // At 190 of 200 pixels the click falls below the two entries. The list must hold on to 1,
    // which code chose, and not go back to 0, the entry the mouse pressed last.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 190));
    QCOMPARE(seen, (QStringList{"0", "1"}));
    QCOMPARE(list.ListIndex(), 1);
}

void TestChoices::optionGroupByKeyboardAndReader_data() {
    QTest::addColumn<QString>("chosenAtStart");
    QTest::addColumn<OptionGesture>("gesture");
    QTest::addColumn<QString>("chosenAfter");
    QTest::addColumn<QString>("focusAfter");  // empty: wherever it was
    QTest::addColumn<QStringList>("clicks");

    const QStringList none;
    // B is neither the first nor the last option, so a focus that simply went to either end of the
    // group would fail the row.
    QTest::newRow("the window opens on the chosen option")
        << "B" << OptionGesture::OpenTheWindow << "B"
        << "B" << none;
    QTest::newRow("Tab enters the group at the chosen option")
        << "B" << OptionGesture::TabFromTheButton << "B"
        << "B" << none;
    QTest::newRow("Shift+Tab enters the group at the chosen option")
        << "C" << OptionGesture::BacktabFromTheButton << "C"
        << "C" << none;
    QTest::newRow("Down chooses the next option") << "B" << OptionGesture::Down << "C"
                                                  << "C" << QStringList{"C"};
    QTest::newRow("Up chooses the one before") << "B" << OptionGesture::Up << "A"
                                               << "A" << QStringList{"A"};
    // The arrows go round: from C, the last of three, Down leads to A, with a single Click.
    QTest::newRow("Down from the last comes round to the first")
        << "C" << OptionGesture::Down << "A"
        << "A" << QStringList{"A"};
    QTest::newRow("a click chooses once") << "B" << OptionGesture::ClickAnother << "A"
                                          << "" << QStringList{"A"};
    // The choice does not change, yet Click comes: it tells of the click here, not of a change.
    QTest::newRow("a click on the chosen option is its click")
        << "B" << OptionGesture::ClickTheChosen << "B"
        << "" << QStringList{"B"};
    QTest::newRow("a screen reader's toggle chooses") << "B" << OptionGesture::ReaderToggles << "A"
                                                      << "" << QStringList{"A"};
    QTest::newRow("a screen reader's press chooses") << "B" << OptionGesture::ReaderPresses << "A"
                                                     << "" << QStringList{"A"};
    QTest::newRow("code chooses") << "B" << OptionGesture::CodeChecks << "A"
                                  << "" << QStringList{"A"};
}

void TestChoices::optionGroupByKeyboardAndReader() {
    QFETCH(QString, chosenAtStart);
    QFETCH(OptionGesture, gesture);
    QFETCH(QString, chosenAfter);
    QFETCH(QString, focusAfter);
    QFETCH(QStringList, clicks);
    OptionWindow group;
    // Done before follow() and before the window is shown, so this choice is not recorded and the
    // window opens with it in place.
    group.window.findChild<OptionButton*>(chosenAtStart)->setChecked(true);
    QStringList seen;
    group.follow(seen);
    group.window.show();
    // Being exposed is not enough here, as in the list test: without an active window there is no
    // focus widget to compare.
    QVERIFY(QTest::qWaitForWindowActive(&group.window));
    OptionButton* chosen = group.window.findChild<OptionButton*>(chosenAtStart);
    OptionButton* a = group.options.front();

    switch (gesture) {
        case OptionGesture::OpenTheWindow:
            break;
        case OptionGesture::TabFromTheButton:
            a->setFocus();  // an option focused earlier does not take Tab from the chosen one
            group.after->setFocus();
            QTest::keyClick(group.after, Qt::Key_Tab);
            break;
        case OptionGesture::BacktabFromTheButton:
            group.after->setFocus();
            QTest::keyClick(group.after, Qt::Key_Backtab);
            break;
        case OptionGesture::Down:
        case OptionGesture::Up:
            chosen->setFocus();
            QTest::keyClick(chosen, gesture == OptionGesture::Down ? Qt::Key_Down : Qt::Key_Up);
            break;
        case OptionGesture::ClickAnother:
            // Aims near the left edge and not at the centre, as the layout may make the button
            // wider than its caption.
            QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(6, a->height() / 2));
            break;
        case OptionGesture::ClickTheChosen:
            QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(6, chosen->height() / 2));
            break;
        case OptionGesture::ReaderToggles:
            testsupport::readerToggles(a);
            break;
        case OptionGesture::ReaderPresses:
            testsupport::readerPresses(a);
            break;
        case OptionGesture::CodeChecks:
            a->setChecked(true);
            break;
    }
    // Tries again until the choice is right or the time is up, as a press by the reader does not
    // act at once.
    QTRY_COMPARE(group.chosen(), chosenAfter);
    // A press through the reader is taken a moment later; once, not twice.
    QVERIFY(testsupport::pressesTaken(&group.window));
    // The whole record must match. Down from B gives C alone: a Click from B as it loses the
    // choice, or a second one from C, would fail here.
    QCOMPARE(seen, clicks);
    if (!focusAfter.isEmpty()) {
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }
}

// Widgets need a QApplication, which this macro makes before it runs the tests.
QTEST_MAIN(TestChoices)
#include "tst_choices.moc"
