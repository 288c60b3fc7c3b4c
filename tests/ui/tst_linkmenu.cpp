/*
 * Exercises the Link Menu window through its own controls, on a store with links to real files,
 * and compares both what the operator sees and what the store holds. LinkMenu sets up the program
 * and its current folder; look() turns the controls into one line of text, which the constants and
 * with() describe for each state; act() carries out steps written as words, so that tables can
 * hold whole sequences. The window must be open before a control is looked up. Other programs are
 * played by statements run on the store, or by holding it, between the window's reading of a link
 * and the operator's next action.
 */
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/forms/DriveList.h"
#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Volumes.h"
#include "store/NumericValue.h"
#include "support/ListEntries.h"
#include "support/ProgramFixture.h"
#include "support/RepaintWatcher.h"
#include "ui/Pictures.h"
#include "ui/links/LinkMenuWindow.h"
#include "ui/main/MainWindow.h"

using platform::forms::DriveList;
using platform::forms::FileList;
using platform::forms::FolderList;
using platform::forms::Form;
using platform::forms::ListBox;
using platform::forms::twipsRect;
using testsupport::RepaintWatcher;
using testsupport::Row;

namespace {

const QString kLinkMenu = ui::windows::linkMenu;
// The order fixes the places in a Row: 0 is the description, 1 the path, 2 the file's length and 3
// its time. Tests index by these numbers, so a field may only be added at the end.
const QStringList kLinkFields = {"Desc", "path", "dato", "tid"};

// The program on a store of three links to real files, started in a folder of files of its own,
// with the Link Menu to drive.
struct LinkMenu {
    explicit LinkMenu(int links = 3) {
        for (const char* name : {"news.txt", "rules.txt", "files.txt"}) {
            paths << program.store.makeFile(QStringLiteral("start/") + QLatin1String(name), 10);
        }
        // Files are reused in turn, so a fourth link would go to the first file again. The stored
        // length "10" is the size the files are made with, so links and files agree at the start.
        for (int i = 0; i < links; ++i) {
            program.store.addLink(QStringLiteral("Link %1").arg(i + 1), paths[i % 3],
                                  QStringLiteral("10"));
        }
        start = QDir::toNativeSeparators(QFileInfo(paths[0]).absolutePath());
        previous = QDir::currentPath();
        // The folder and file lists of the picker start out in the program's current folder, so
        // this has to be set before open() loads the window.
        QDir::setCurrent(start);
    }
    // The body of a destructor runs before the members are destroyed, so the process has left the
    // store's folder by the time the fixture goes.
    ~LinkMenu() { QDir::setCurrent(previous); }
    // A copy would set the current folder back a second time when it is destroyed.
    LinkMenu(const LinkMenu&) = delete;
    LinkMenu& operator=(const LinkMenu&) = delete;

    // Loads and shows the window as the main window's "Links Menu" does, and lets its first
    // tick list the links.
    Form* open() {
        Form* window = program.show(kLinkMenu);
        // Mouse clicks need a window that is on the screen. A failure is only logged, because the
        // QVERIFY macros return without a value and can't be used in a function that returns one.
        if (!QTest::qWaitForWindowExposed(window)) {
            qWarning("the Link Menu is not exposed");
        }
        program.tick(kLinkMenu, QStringLiteral("Timer1"));
        return window;
    }
    Form* window() const { return program.loaded(kLinkMenu); }
    template <typename Control>
    Control* get(const QString& name) const {
        return program.control<Control>(kLinkMenu, name);
    }
    QPushButton* button(const QString& caption) const {
        // Captions are compared whole, so "Back" doesn't find "Back to Main", nor "Make a new
        // link" the picker's "Make new Link". Hidden buttons are found as well.
        for (QPushButton* button : window()->findChildren<QPushButton*>()) {
            if (button->text() == caption) {
                return button;
            }
        }
        // Ends the test program: there is no button to return, and going on would use a null
        // pointer.
        qFatal("no button %s", qPrintable(caption));
    }
    // click() does nothing on a disabled button, which the tables use to show that a disabled
    // action has no effect.
    void press(const QString& caption) const { button(caption)->click(); }
    QString text(const QString& name) const { return get<QLineEdit>(name)->text(); }
    ListBox* links() const { return get<ListBox>(QStringLiteral("List1")); }
    FileList* files() const { return get<FileList>(QStringLiteral("File1")); }
    FolderList* folders() const { return get<FolderList>(QStringLiteral("Dir1")); }
    DriveList* drives() const { return get<DriveList>(QStringLiteral("Drive1")); }
    // A click of the mouse on an entry, as the operator chooses it.
    static void click(ListBox* list, int row) {
        // The entry is brought into view first, since its centre would otherwise lie outside the
        // viewport and the click would miss it. The click goes to the viewport, the part of a list
        // view that takes mouse events.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          testsupport::entryCentre(*list, row));
    }
    void clickFile(const QString& name) const {
        // The texts listed on screen are searched, not the folder on disk, so a file that the list
        // doesn't show can't be clicked.
        const auto found = testsupport::entryTexts(*files()).indexOf(name);
        if (found < 0) {
            qFatal("no file %s listed", qPrintable(name));
        }
        click(files(), static_cast<int>(found));
    }
    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < links()->ListCount(); ++i) {
            texts << links()->List(i);
        }
        return texts;
    }
    // Read from the store and not from the window, so that a list which shows a change that was
    // not saved is found out.
    std::vector<Row> storedLinks() {
        return program.store.rows(QStringLiteral("link"), kLinkFields);
    }
    QStringList storedDescs() {
        QStringList descs;
        for (const Row& link : storedLinks()) {
            descs << link[0];
        }
        return descs;
    }

    // Makes a link to a file of the folder list's folder, as the operator does.
    void makeLink(const QString& file, const QString& description) {
        press(QStringLiteral("Make a new link"));
        // Needed before the button: "Make new Link" is disabled until a file is clicked.
        clickFile(file);
        get<QLineEdit>(QStringLiteral("Text2"))->setText(description);
        press(QStringLiteral("Make new Link"));
        program.tick(kLinkMenu, QStringLiteral("Timer1"));
    }

    testsupport::ProgramFixture program;
    QStringList paths;
    QString start;
    QString previous;
};

// What the operator sees of every control: shown (+) or hidden (-), enabled (e) or disabled
// (d), each as its own setting within its page; and whether the description box is locked.
QString look(const LinkMenu& menu) {
    QStringList tokens;
    // Each control is judged by its own setting. isHidden() ignores a hidden parent, and
    // isEnabledTo() stops at the page, so a control on a hidden, disabled page can still read
    // "+e".
    const auto add = [&](const QString& name, const QWidget* within) {
        const auto* control = menu.get<QWidget>(name);
        tokens << QStringLiteral("%1 %2%3").arg(name, control->isHidden() ? "-" : "+",
                                                control->isEnabledTo(within) ? "e" : "d");
    };
    const Form* window = menu.window();
    const auto* list = menu.get<QWidget>(QStringLiteral("Frame1"));
    const auto* picker = menu.get<QWidget>(QStringLiteral("Frame3"));
    // The two pages are measured against the window, and the controls below against their page.
    add(QStringLiteral("Frame1"), window);
    add(QStringLiteral("Frame3"), window);
    for (const char* name : {"Label1", "List1", "Label2", "Text1", "Label4", "Text7", "Command1",
                             "Command6", "Command2", "Command5", "Command7"}) {
        add(QLatin1String(name), list);
    }
    for (const char* name :
         {"Drive1", "Dir1", "File1", "Label3", "Text2", "Command3", "Command4"}) {
        add(QLatin1String(name), picker);
    }
    tokens << (menu.get<QLineEdit>(QStringLiteral("Text2"))->isReadOnly()
                   ? QStringLiteral("Description locked")
                   : QStringLiteral("Description unlocked"));
    return tokens.join(QStringLiteral(", "));
}

// The four states of the list page, control by control, and the picker page at rest.
const QString kListing = QStringLiteral(
    "Frame1 +e, Frame3 -d, Label1 +e, List1 +e, Label2 +e, Text1 +e, Label4 -e, Text7 -e, "
    "Command1 +d, Command6 +e, Command2 +d, Command5 -e, Command7 +e");
// Differs from the listing only in Command1 and Command2, the delete and edit buttons, which need
// a chosen link.
const QString kSelected = QStringLiteral(
    "Frame1 +e, Frame3 -d, Label1 +e, List1 +e, Label2 +e, Text1 +e, Label4 -e, Text7 -e, "
    "Command1 +e, Command6 +e, Command2 +e, Command5 -e, Command7 +e");
// Label4, Text7 and Command5 take the places of Label2, Text1 and Command2. Delete, new link and
// "Back to Main" are disabled, which leaves OK as the way on until a link is clicked or a save
// fails.
const QString kEditing = QStringLiteral(
    "Frame1 +e, Frame3 -d, Label1 +e, List1 +e, Label2 -e, Text1 -e, Label4 +e, Text7 +e, "
    "Command1 +d, Command6 +d, Command2 -e, Command5 +e, Command7 +d");
// Behind the picker the list page is already back in its listing state: only the two frames differ
// from kListing.
const QString kPicking = QStringLiteral(
    "Frame1 -d, Frame3 +e, Label1 +e, List1 +e, Label2 +e, Text1 +e, Label4 -e, Text7 -e, "
    "Command1 +d, Command6 +e, Command2 +d, Command5 -e, Command7 +e");
// Until a file is clicked no link can be made, and the description box can't be typed in.
const QString kPickerAtRest = QStringLiteral(
    "Drive1 +e, Dir1 +e, File1 +e, Label3 +e, Text2 +e, Command3 +d, Command4 +e, "
    "Description locked");
const QString kPickerWithAFile = QStringLiteral(
    "Drive1 +e, Dir1 +e, File1 +e, Label3 +e, Text2 +e, Command3 +e, Command4 +e, "
    "Description unlocked");

// The boxes of a link that another program changed, deleted or held, as the operator reads them.
QString deletedText(const QString& notDone) {
    // The argument is a clause that reads on after "so", for example "it was not chosen", because
    // the same box serves choosing, editing, saving and deleting.
    return QStringLiteral(
               "Another program has deleted this link since the list was shown, so %1. "
               "The list now shows the links as they are stored.")
        .arg(notDone);
}
QString changedText(const QString& notDone) {
    return QStringLiteral(
               "Another program has changed this link since the list was shown, so %1. "
               "The list now shows the links as they are stored.")
        .arg(notDone);
}
// Unlike the other two, this box doesn't speak of a fresh list: the store could not be reached, so
// the list stays as it was.
QString busyText(const QString& notDone) {
    return QStringLiteral(
               "The store is busy: another program has held it for longer than the "
               "program waits, so %1. Nothing was changed. Try again in a moment.")
        .arg(notDone);
}
const QString kNoLinkChosen = QStringLiteral(
    "No link is chosen to save this text into. It is kept in the edit box: choose a link in the "
    "list, then press \"OK\".");

// Most steps never touch the picker, so its state at rest is the default.
QString state(const QString& page, const QString& picker = kPickerAtRest) {
    return page + QStringLiteral(", ") + picker;
}

// Sets controls of a look to other values: "Command1 +e" in place of "Command1 +d".
QString with(const QString& look, const QStringList& changes) {
    QStringList tokens = look.split(QStringLiteral(", "));
    for (const QString& change : changes) {
        // The blank after the name is part of the match, so a name that merely begins with another
        // can't be taken for it. A name that isn't in the look changes nothing and raises no
        // error.
        const QString name = change.section(u' ', 0, 0) + u' ';
        for (QString& token : tokens) {
            if (token.startsWith(name)) {
                token = change;
            }
        }
    }
    return tokens.join(QStringLiteral(", "));
}

// One step of what the operator does, as written in the tables below.
void act(LinkMenu& menu, const QString& step) {
    // The first word is the verb and the rest, blanks included, its argument: "type News again"
    // types "News again". The comparison minds case, so "edit Board" fills the edit box while
    // "Edit Link" matches no verb and is pressed as a button.
    const QString verb = step.section(u' ', 0, 0);
    const QString rest = step.section(u' ', 1);
    if (verb == QLatin1String("link")) {
        // Rows count from 0, so "link 1" is the second link.
        LinkMenu::click(menu.links(), rest.toInt());
    } else if (verb == QLatin1String("file")) {
        menu.clickFile(rest);
    } else if (verb == QLatin1String("type")) {
        // The text is set in one go and not typed key by key, which also works while the box is
        // locked.
        menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(rest);
    } else if (verb == QLatin1String("edit")) {
        menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(rest);
    } else if (verb == QLatin1String("yes") || verb == QLatin1String("no")) {
        // The answer is queued before the press, because the question is asked and answered while
        // the click is still being handled.
        menu.program.system.answers.enqueue(verb == QLatin1String("yes")
                                                ? platform::msgbox::kAnswerYes
                                                : platform::msgbox::kAnswerNo);
        menu.press(rest);
    } else if (verb == QLatin1String("tick")) {
        menu.program.tick(kLinkMenu, QStringLiteral("Timer1"));
    } else if (verb == QLatin1String("pending")) {
        // The list is to be loaded at the next tick, as after the window's load.
        static_cast<ui::LinkMenuWindow*>(menu.window())->ListPending = 1;
    } else if (verb == QLatin1String("elsewhere")) {
        menu.program.store.byAnotherProgram(rest);
    } else {
        menu.press(step);
    }
}

}  // namespace

// Every slot builds a LinkMenu of its own, so no test depends on the store or the window that
// another one left. A slot whose name ends in _data fills the table for the slot of the same name.
class TestLinkMenu : public QObject {
    Q_OBJECT
private slots:
    void windowAsLoaded();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void linksMenuOpensItInPlaceOfTheMainWindow();
    void statesAfterEachClick_data();
    void statesAfterEachClick();
    void focusAfterEachButton_data();
    void focusAfterEachButton();
    void listShowsEveryLinkInOrder();
    void emptyTableLeavesTheListEmpty();
    void okWritesTheEditIntoThePickedLinkOnly();
    void descriptionsAreKeptExactly_data();
    void descriptionsAreKeptExactly();
    void okAfterThePickedLinkWasDeletedSavesNothing();
    void othersChangeBeforeAnAction_data();
    void othersChangeBeforeAnAction();
    void listFollowsTheStoreAtEachReload();
    void actionsWaitForAHeldStoreWithTheWindowPainting_data();
    void actionsWaitForAHeldStoreWithTheWindowPainting();
    void clickOnALinkChangedElsewhere_data();
    void clickOnALinkChangedElsewhere();
    void deleteAsksAndOnlyYesDeletes();
    void deletingTheOnlyLinkEmptiesTheList();
    void backToMainLoadsTheMainWindowAfresh_data();
    void backToMainLoadsTheMainWindowAfresh();
    void newLinkIsAppendedWithItsFacts_data();
    void newLinkIsAppendedWithItsFacts();
    void sameFileMayBeLinkedAgain();
    void missingDescriptionIsAskedFor();
    void factsThatCannotBeTakenStayEmpty();
    void nameThatIsNotTextIsRefused();
    void chosenFileThatBecameAFolderIsRefused();
    void newLinkWhoseSaveFailsIsReported();
    void makeNewLinkWaitsForAChosenFile();
    void listsKeepTheirChoicesWhileLoaded();
    void driveAOrBIsRefused_data();
    void driveAOrBIsRefused();
    void driveThatCannotBeReadFallsBackOnce();
    void fallbackThatFailsTooLeavesTheListsWhereTheyWere();
};

void TestLinkMenu::windowAsLoaded() {
    LinkMenu menu;
    // Shown without open(), whose tick would already have filled the list: the list must be empty
    // after the load and full only after the tick.
    Form* window = menu.program.show(kLinkMenu);
    QCOMPARE(window->objectName(), QStringLiteral("L_Menu"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Link Menu"));
    QCOMPARE(window->size(), platform::forms::twipsSize(5175, 4335));
    // Equal limits mean that the window can't be resized.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    // QIcon has no comparison of its own, so the pictures drawn from both are compared.
    QCOMPARE(window->windowIcon().pixmap(32).toImage(), ui::programIcon().pixmap(32).toImage());
    // Centred by its outer size on the screen: top, then left.
    const QSize screen = window->screen()->geometry().size();
    const QRect outer = window->frameGeometry();
    // Both halves are rounded down before they are subtracted, which can differ by a pixel from
    // halving the difference: a width of 1920 and an outer width of 345 give 960 - 172 = 788, not
    // 1575 / 2 = 787.
    QCOMPARE(outer.topLeft(), QPoint(screen.width() / 2 - outer.width() / 2,
                                     screen.height() / 2 - outer.height() / 2));

    auto* timer = window->findChild<platform::forms::Timer*>(QStringLiteral("Timer1"));
    QVERIFY(timer->isAsSoonAsPossible());
    auto* links = window->findChild<ListBox*>(QStringLiteral("List1"));
    QCOMPARE(links->ListCount(), 0);
    menu.program.tick(kLinkMenu, QStringLiteral("Timer1"));
    QCOMPARE(menu.entries(), (QStringList{"Link 1", "Link 2", "Link 3"}));
    QCOMPARE(look(menu), state(kListing));
    QCOMPARE(menu.text(QStringLiteral("Text1")), QString());
    QCOMPARE(menu.text(QStringLiteral("Text7")), QString());
    QCOMPARE(menu.text(QStringLiteral("Text2")), QString());

    // The boxes that take a description take one of any length.
    for (const char* box : {"Text7", "Text2"}) {
        // A QLineEdit stops at 32767 characters unless it is told otherwise, so the limit has to
        // be lifted. The label's "Max 50 charts" is a caption only and is not enforced.
        QCOMPARE(menu.get<QLineEdit>(QLatin1String(box))->maxLength(),
                 std::numeric_limits<int>::max());
    }
    // "Back to Main" is the window's default button: Enter presses it.
    QCOMPARE(window->defaultButton(), menu.button(QStringLiteral("Back to Main")));
    // The key goes to the list and not to the button, so this passes only if the window hands
    // Enter on to its default button.
    QTest::keyClick(links, Qt::Key_Return);
    QVERIFY(!menu.program.windows.isLoaded(kLinkMenu));
    QVERIFY(menu.program.windows.isLoaded(ui::windows::main));
}

void TestLinkMenu::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");
    const auto row = [](const char* name, const char* page, QRect place, const char* kind,
                        const char* caption, const char* accessible) {
        // The name serves twice, as the row's title and as its first column. Plain C strings are
        // stored as QString, which is what the columns are declared as.
        QTest::newRow(name) << name << page << place << kind << caption << accessible;
    };
    row("Frame1", "", twipsRect(0, 0, 5175, 4335), "QFrame", "", "");
    row("Label1", "Frame1", twipsRect(120, 120, 4935, 255), "QLabel", "All Links", "All Links");
    row("List1", "Frame1", twipsRect(120, 360, 4935, 2985), "platform::forms::ListBox", "",
        "All Links");
    row("Label2", "Frame1", twipsRect(120, 3480, 495, 285), "QLabel", "Path :", "Path :");
    row("Text1", "Frame1", twipsRect(600, 3480, 4455, 285), "QLineEdit", "", "Path :");
    // The edit label, the edit box and OK have the same rectangles as the path label, the path box
    // and "Edit Link". Only one of each pair may be shown at a time, so a change to one place has
    // to be made to both.
    row("Label4", "Frame1", twipsRect(120, 3480, 495, 285), "QLabel", "Edit :", "Edit :");
    row("Text7", "Frame1", twipsRect(600, 3480, 4455, 285), "QLineEdit", "", "Edit :");
    row("Command1", "Frame1", twipsRect(120, 3840, 1095, 375), "QPushButton", "Delete Link",
        "Delete Link");
    row("Command6", "Frame1", twipsRect(1200, 3840, 1335, 375), "QPushButton", "Make a new link",
        "Make a new link");
    row("Command2", "Frame1", twipsRect(2520, 3840, 1215, 375), "QPushButton", "Edit Link",
        "Edit Link");
    row("Command5", "Frame1", twipsRect(2520, 3840, 1215, 375), "QPushButton", "OK", "OK");
    row("Command7", "Frame1", twipsRect(3720, 3840, 1215, 375), "QPushButton", "Back to Main",
        "Back to Main");
    // Both pages fill the whole window, one on top of the other, so exactly one of them is to be
    // shown.
    row("Frame3", "", twipsRect(0, 0, 5175, 4335), "QFrame", "", "");
    // The drive list reads as the drive it shows, as Qt's combo boxes do.
    row("Drive1", "Frame3", twipsRect(120, 240, 2535, 315), "platform::forms::DriveList", "", "");
    row("Dir1", "Frame3", twipsRect(120, 600, 2535, 2505), "platform::forms::FolderList", "",
        "Folders");
    row("File1", "Frame3", twipsRect(2760, 240, 2295, 2985), "platform::forms::FileList", "",
        "Files");
    row("Label3", "Frame3", twipsRect(120, 3240, 4935, 255), "QLabel", "Description. Max 50 charts",
        "Description. Max 50 charts");
    row("Text2", "Frame3", twipsRect(120, 3480, 4935, 285), "QLineEdit", "",
        "Description. Max 50 charts");
    row("Command3", "Frame3", twipsRect(120, 3840, 1335, 375), "QPushButton", "Make new Link",
        "Make new Link");
    row("Command4", "Frame3", twipsRect(3960, 3840, 1095, 375), "QPushButton", "Back", "Back");
}

void TestLinkMenu::controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, page);
    QFETCH(QRect, place);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    LinkMenu menu;
    menu.open();
    auto* control = menu.get<QWidget>(name);
    QVERIFY(control != nullptr);
    // The full class name with its namespaces is compared, so neither a plain Qt list nor a
    // subclass would pass in place of the program's own control.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    // An empty page in the table means that the control sits directly on the window, whose object
    // name is the window's own.
    QCOMPARE(control->parentWidget()->objectName(), page.isEmpty() ? kLinkMenu : page);
    QCOMPARE(control->geometry(), place);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // An auto-default button takes over Enter while it has the focus, which would turn Enter
        // away from "Back to Main".
        QVERIFY(!button->autoDefault());
        // Nothing of the caption is cut off.
        QVERIFY(button->fontMetrics().horizontalAdvance(caption) < button->width() - 6);
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->frameShape(), QFrame::Box);  // a single border
        // The path label is the one label that is not centred.
        QCOMPARE(label->alignment().testFlag(Qt::AlignHCenter), name != QLatin1String("Label2"));
        QVERIFY(label->fontMetrics().horizontalAdvance(caption) < label->width() - 2);
    }
    if (!accessibleName.isEmpty()) {
        // Asked through the accessibility interface, as a screen reader does, so a name that Qt
        // derives from a caption or a buddy label counts too.
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name),
                 accessibleName);
    }
}

void TestLinkMenu::linksMenuOpensItInPlaceOfTheMainWindow() {
    LinkMenu menu;
    menu.program.show(ui::windows::main);
    auto* linksMenu = menu.program.control<QPushButton>(ui::windows::main, "Command3");
    QVERIFY(linksMenu->isEnabled());
    linksMenu->click();
    // The main window is unloaded and not just hidden, so the button found above must not be used
    // after the click.
    QVERIFY(!menu.program.windows.isLoaded(ui::windows::main));
    QVERIFY(menu.window() != nullptr && menu.window()->isVisible());
}

void TestLinkMenu::statesAfterEachClick_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("pathBox");
    QTest::addColumn<QString>("editBox");
    QTest::addColumn<QString>("descriptionBox");
    QTest::addColumn<QStringList>("entries");

    const QStringList all = {"Link 1", "Link 2", "Link 3"};
    const QString news = QStringLiteral("start/news.txt");
    const QString rules = QStringLiteral("start/rules.txt");
    // The lambda fixes the type of every column, so a brace list or a C string in a row becomes
    // the QStringList or QString that the test fetches.
    const auto row = [](const char* name, const QStringList& steps, const QString& expected,
                        const QString& pathBox, const QString& editBox,
                        const QString& descriptionBox, const QStringList& entries) {
        QTest::newRow(name) << steps << expected << pathBox << editBox << descriptionBox << entries;
    };
    // Paths are written relative to the store's folder; the test makes them whole.
    row("Listing: a link click selects it", {"link 1"}, state(kSelected), rules, "", "", all);
    // Nothing is chosen yet, so "Edit Link" is disabled, and the look, the boxes and the list must
    // all stay as loaded.
    row("Listing: a disabled Edit Link does nothing", {"Edit Link"}, state(kListing), "", "", "",
        all);
    row("Listing: Make a new link picks", {"Make a new link"}, state(kPicking), "", "", "", all);
    row("Selected: another click selects that one", {"link 1", "link 0"}, state(kSelected), news,
        "", "", all);
    // The description goes into the edit box. The path box is hidden but keeps the path it had.
    row("Selected: Edit Link edits", {"link 1", "Edit Link"}, state(kEditing), rules, "Link 2", "",
        all);
    row("Selected: No to the delete changes nothing", {"link 1", "no Delete Link"},
        state(kSelected), rules, "", "", all);
    row("Selected: Yes to the delete deletes", {"link 1", "yes Delete Link"}, state(kListing), "",
        "", "", {"Link 1", "Link 3"});
    row("Selected: Make a new link picks", {"link 1", "Make a new link"}, state(kPicking), rules,
        "", "", all);
    row("Editing: OK saves and lists", {"link 1", "Edit Link", "edit Board", "OK"}, state(kListing),
        rules, "Board", "", {"Link 1", "Board", "Link 3"});
    // Another link can be clicked during an edit: the path follows the click and the delete button
    // comes alive, but the edit box keeps the first link's text. "Command2 -e" is what kEditing
    // already says.
    row("Editing: a click selects another link", {"link 1", "Edit Link", "link 2"},
        state(with(kEditing, {"Command1 +e", "Command2 -e"})), "start/files.txt", "Link 2", "",
        all);
    // The delete ends the choice but not the edit: the edit controls stay, emptied, with no link
    // behind them. Command2, hidden meanwhile, is disabled as it is on a list with no choice.
    row("Editing: a click and Yes to the delete",
        {"link 1", "Edit Link", "link 2", "yes Delete Link"},
        state(with(kEditing, {"Command2 -d"})), "", "", "", {"Link 1", "Link 2"});
    // The delete empties the edit box, so "Board" is set a second time. OK then finds no link to
    // save into, keeps the text and enables "Back to Main", so the operator isn't shut in.
    row("Editing: OK after that delete keeps the text",
        {"link 1", "Edit Link", "edit Board", "link 2", "yes Delete Link", "edit Board", "OK"},
        state(with(kEditing, {"Command2 -d", "Command7 +e"})), "", "Board", "",
        {"Link 1", "Link 2"});
    // OK saves into the link clicked last, not the one whose edit was opened: "Board" lands on the
    // third link and the first stays as it was.
    row("Editing: OK after a click saves into that link",
        {"link 0", "Edit Link", "edit Board", "link 2", "OK"}, state(kListing), "start/files.txt",
        "Board", "", {"Link 1", "Link 2", "Board"});
    row("Picking: Back lists", {"Make a new link", "Back"}, state(kListing), "", "", "", all);
    row("Picking: a file click unlocks", {"Make a new link", "file news.txt"},
        state(kPicking, kPickerWithAFile), "", "", "", all);
    row("Picking: no description asks for one",
        {"Make a new link", "file news.txt", "Make new Link"}, state(kPicking, kPickerWithAFile),
        "", "", "", all);
    // The new link appears only at the next tick, hence the last step.
    row("Picking: Make new Link makes one",
        {"Make a new link", "file news.txt", "type News again", "Make new Link", "tick"},
        state(kListing), "", "", "", all + QStringList{"News again"});
    // Back clears the typed text but not the chosen file, so the button stays enabled and the box
    // unlocked when the picker is shown again.
    row("Picking: after Back the box is emptied but stays unlocked",
        {"Make a new link", "file news.txt", "type half typed", "Back", "Make a new link"},
        state(kPicking, kPickerWithAFile), "", "", "", all);
    // The same entry is clicked twice with the picker in between, so the second click must count
    // even though the row is the one clicked before.
    row("Listing after the picker: the chosen link clicked again",
        {"link 1", "Make a new link", "Back", "link 1"}, state(kSelected), rules, "", "", all);
}

void TestLinkMenu::statesAfterEachClick() {
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QString, pathBox);
    QFETCH(QString, editBox);
    QFETCH(QString, descriptionBox);
    QFETCH(QStringList, entries);
    LinkMenu menu;
    menu.open();
    for (const QString& step : steps) {
        act(menu, step);
    }
    // The whole look is compared, so a control that changes when it should not is caught along
    // with the ones a row is about.
    QCOMPARE(look(menu), expected);
    // An empty path has to stay empty: QDir::filePath() given an empty name returns the folder
    // itself.
    const QString wholePath =
        pathBox.isEmpty() ? QString() : QDir(menu.program.store.folder()).filePath(pathBox);
    QCOMPARE(menu.text(QStringLiteral("Text1")), wholePath);
    QCOMPARE(menu.text(QStringLiteral("Text7")), editBox);
    QCOMPARE(menu.text(QStringLiteral("Text2")), descriptionBox);
    QCOMPARE(menu.entries(), entries);
}

void TestLinkMenu::focusAfterEachButton_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focus");
    // A pressed button that hides takes the focus with it unless another control is given it.
    QTest::newRow("Make a new link: the description") << QStringList{"Make a new link"} << "Text2";
    QTest::newRow("Make new Link: the list")
        << QStringList{"Make a new link", "file news.txt", "type News", "Make new Link"} << "List1";
    QTest::newRow("Back: the list") << QStringList{"Make a new link", "Back"} << "List1";
    QTest::newRow("Edit Link: the edit box") << QStringList{"link 1", "Edit Link"} << "Text7";
    QTest::newRow("OK: the list") << QStringList{"link 1", "Edit Link", "OK"} << "List1";
}

void TestLinkMenu::focusAfterEachButton() {
    QFETCH(QStringList, steps);
    QFETCH(QString, focus);
    LinkMenu menu;
    menu.open();
    for (const QString& step : steps) {
        act(menu, step);
    }
    // The window's own focus widget is asked, not the application's, so the test doesn't depend on
    // the window being the active one on the desktop.
    QVERIFY(menu.window()->focusWidget() != nullptr);
    QCOMPARE(menu.window()->focusWidget()->objectName(), focus);
}

void TestLinkMenu::listShowsEveryLinkInOrder() {
    // No links are stored, but the three files are still made, and the first one's path serves as
    // a stem below.
    LinkMenu menu(0);
    const QString path = menu.paths[0];
    QStringList expected;
    for (int i = 0; i < 1500; ++i) {
        const QString desc = i == 7 ? QString() : QStringLiteral("Link %1").arg(i);
        // Each path ends in its own number, so a click that maps to a neighbouring record shows
        // the wrong path at once.
        menu.program.store.addLink(desc, path + QString::number(i), QStringLiteral("1"));
        expected << desc;
    }
    menu.open();
    QCOMPARE(menu.entries(), expected);
    // A click maps an entry to its record by place: the path shown and the record edited.
    menu.links()->setListIndex(1499);
    QCOMPARE(menu.text(QStringLiteral("Text1")), path + QStringLiteral("1499"));
    menu.links()->setListIndex(7);  // an empty description is an entry all the same
    QCOMPARE(menu.text(QStringLiteral("Text1")), path + QStringLiteral("7"));
    menu.press(QStringLiteral("Edit Link"));
    QCOMPARE(menu.text(QStringLiteral("Text7")), QString());
    menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("seventh"));
    menu.press(QStringLiteral("OK"));
    // Read at place 7 in the store as well as in the list, so the save is known to have reached
    // the record that was shown.
    QCOMPARE(menu.storedLinks()[7][0], QStringLiteral("seventh"));
    QCOMPARE(menu.links()->List(7), QStringLiteral("seventh"));
}

void TestLinkMenu::emptyTableLeavesTheListEmpty() {
    LinkMenu menu(0);
    menu.open();
    QCOMPARE(menu.links()->ListCount(), 0);
    QCOMPARE(look(menu), state(kListing));
    QVERIFY(menu.program.system.messages.isEmpty());
    // A link made while the table was empty becomes its first and only entry.
    menu.makeLink(QStringLiteral("news.txt"), QStringLiteral("First"));
    QCOMPARE(menu.entries(), QStringList{QStringLiteral("First")});
    menu.press(QStringLiteral("Back to Main"));
    QVERIFY(menu.program.windows.isLoaded(ui::windows::main));
}

void TestLinkMenu::okWritesTheEditIntoThePickedLinkOnly() {
    LinkMenu menu;
    menu.open();
    const std::vector<Row> before = menu.storedLinks();
    LinkMenu::click(menu.links(), 1);
    menu.press(QStringLiteral("Edit Link"));
    // OK is pressed without any change to the text, so the save must leave every field as it was.
    menu.press(QStringLiteral("OK"));
    std::vector<Row> after = menu.storedLinks();
    QCOMPARE(after[1][0], QStringLiteral("Link 2"));
    // The description is checked by itself on the line above. Putting the old one back lets one
    // comparison cover all other fields and links.
    after[1][0] = before[1][0];
    QCOMPARE(after, before);  // no other field and no other link changed

    // The path box still shows that link's path until the next click; both buttons disabled.
    QCOMPARE(menu.text(QStringLiteral("Text1")), menu.paths[1]);
    QCOMPARE(look(menu), state(kListing));
    // After a save no entry is chosen, which matches the disabled buttons: a further delete or
    // edit needs a new click.
    QCOMPARE(menu.links()->ListIndex(), -1);

    // An empty description is saved too, and its entry can be clicked, edited and deleted.
    LinkMenu::click(menu.links(), 2);
    menu.press(QStringLiteral("Edit Link"));
    menu.get<QLineEdit>(QStringLiteral("Text7"))->clear();
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.storedLinks()[2][0], QString());
    QCOMPARE(menu.entries(), (QStringList{"Link 1", "Link 2", ""}));
    LinkMenu::click(menu.links(), 2);
    // An empty description still counts as a choice, so the window can't take an empty text to
    // mean that nothing is chosen.
    QCOMPARE(look(menu), state(kSelected));
    menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
    menu.press(QStringLiteral("Delete Link"));
    QCOMPARE(menu.entries(), (QStringList{"Link 1", "Link 2"}));
}

void TestLinkMenu::descriptionsAreKeptExactly_data() {
    QTest::addColumn<QString>("description");
    QTest::newRow("quotes") << QStringLiteral("It's \"the\" news");
    // The quote would end the value, and the rest would run as a statement, if the description
    // were pasted into the SQL text.
    QTest::newRow("sql") << QStringLiteral("x'); DROP TABLE link; --");
    QTest::newRow("emoji and letters") << QStringLiteral("Ærø 日本 🙂 ñ");
    QTest::newRow("newline") << QStringLiteral("two\nlines");
    QTest::newRow("blanks") << QStringLiteral("   ");
    // Longer than the 32767 characters that a QLineEdit holds by default, so a box left at its
    // default limit would cut it.
    QTest::newRow("long") << QString(40000, u'd');
}

void TestLinkMenu::descriptionsAreKeptExactly() {
    QFETCH(QString, description);
    LinkMenu menu;
    menu.open();
    // Made with it...
    menu.makeLink(QStringLiteral("news.txt"), description);
    // The store and the list are compared separately, since the text may be lost on the way into
    // the one or the other.
    QCOMPARE(menu.storedLinks().back()[0], description);
    QCOMPARE(menu.entries().back(), description);
    // ...and edited to it.
    LinkMenu::click(menu.links(), 0);
    menu.press(QStringLiteral("Edit Link"));
    menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(description);
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.storedLinks().front()[0], description);
    QCOMPARE(menu.entries().front(), description);
    LinkMenu::click(menu.links(), 0);
    menu.press(QStringLiteral("Edit Link"));
    // The last leg is the way back: the stored text must also reach the edit box unchanged.
    QCOMPARE(menu.text(QStringLiteral("Text7")), description);
}

void TestLinkMenu::okAfterThePickedLinkWasDeletedSavesNothing() {
    LinkMenu menu;
    menu.open();
    LinkMenu::click(menu.links(), 0);
    menu.press(QStringLiteral("Edit Link"));
    menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("typed"));
    // The click during the edit enables "Delete Link", which the edit had disabled.
    LinkMenu::click(menu.links(), 0);
    menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
    menu.press(QStringLiteral("Delete Link"));
    const std::vector<Row> afterDelete = menu.storedLinks();
    QCOMPARE(afterDelete.size(), 2u);
    // The delete has emptied the box, so the text is entered anew before OK is pressed with no
    // link chosen.
    menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("typed again"));
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.storedLinks(), afterDelete);
    // Said, and the text kept for a link chosen next.
    QCOMPARE(menu.program.system.messages.size(), 2);
    QCOMPARE(menu.program.system.messages.back().prompt, kNoLinkChosen);
    QCOMPARE(menu.program.system.messages.back().code, 48);
    QCOMPARE(menu.program.system.messages.back().title, QStringLiteral("Link Menu"));
    QCOMPARE(look(menu), state(with(kEditing, {"Command2 -d", "Command7 +e"})));
    QCOMPARE(menu.text(QStringLiteral("Text7")), QStringLiteral("typed again"));
    QCOMPARE(menu.entries(), (QStringList{"Link 2", "Link 3"}));
    // The edit is still open, so a click alone gives the text its link: place 1 is now "Link 3",
    // and OK writes "typed again" into it.
    LinkMenu::click(menu.links(), 1);
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.entries(), (QStringList{"Link 2", "typed again"}));
    QCOMPARE(look(menu), state(kListing));
}

void TestLinkMenu::othersChangeBeforeAnAction_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("elsewhere");  // "hold": another program holds the store
    QTest::addColumn<QString>("prompt");     // the box, or none
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("stored");
    // Only the list page is named here; the test adds the picker at rest to it.
    QTest::addColumn<QString>("expected");
    // The links are stored in order from an empty table, so the third and last has row id 3.
    const QString deleteLast = QStringLiteral("DELETE FROM link WHERE rowid = 3");
    const QString editLast = QStringLiteral("UPDATE link SET Desc = 'Theirs' WHERE rowid = 3");
    // SQLite gives a new row the highest id plus one. With row 3 gone the highest is 2, so the new
    // link gets id 3 and looks like the old one to anything that compares ids only.
    const QString takeItsRowId =
        deleteLast + QStringLiteral("; INSERT INTO link (Desc, path) VALUES ('Their new', '/x')");
    // The same description and path, another length and time: the next link another program
    // makes to that file.
    const QString takeItsRowIdAlike = QStringLiteral(
        "CREATE TEMP TABLE last AS SELECT * FROM link WHERE rowid = 3; "
        "DELETE FROM link WHERE rowid = 3; "
        "INSERT INTO link SELECT Desc, path, '99', '02/02/26 00:00:00' FROM last");
    const QString deleteFirst = QStringLiteral("DELETE FROM link WHERE rowid = 1");
    const QStringList all = {"Link 1", "Link 2", "Link 3"};
    const QStringList lastGone = {"Link 1", "Link 2"};
    const QStringList lastEdited = {"Link 1", "Link 2", "Theirs"};
    const QStringList lastReplaced = {"Link 1", "Link 2", "Their new"};
    // What is left after OK finds its link gone or changed: the edit stays open with its text, no
    // link is chosen, and the window can be left.
    const QString editingKept = with(kEditing, {"Command2 -d", "Command7 +e"});
    const QString kept = QStringLiteral("your text was not saved; it is kept in the edit box");
    const QString nothingDone = QStringLiteral("nothing was done to it");
    const auto row = [](const char* name, const QString& action, const QString& elsewhere,
                        const QString& prompt, const QStringList& entries,
                        const QStringList& stored, const QString& expected) {
        QTest::newRow(name) << action << elsewhere << prompt << entries << stored << expected;
    };
    // The operator chose the last link, and typed "typed" for OK.
    row("OK: the link deleted", "OK", deleteLast, deletedText(kept), lastGone, lastGone,
        editingKept);
    row("OK: the link edited", "OK", editLast, changedText(kept), lastEdited, lastEdited,
        editingKept);
    row("OK: its row id taken by a new link", "OK", takeItsRowId, changedText(kept), lastReplaced,
        lastReplaced, editingKept);
    // Description, path and row id all match, and only the length and the time differ. A check of
    // what the list shows would save into a link that another program has made.
    row("OK: its row id taken by a link listed alike", "OK", takeItsRowIdAlike, changedText(kept),
        all, all, editingKept);
    // Here the link stays chosen, so the look differs from plain editing only in that "Back to
    // Main" is enabled.
    row("OK: the store held past the wait", "OK", "hold", busyText(kept), all, all,
        with(kEditing, {"Command7 +e"}));
    // A box that ends in two line breaks is followed by the store's own message.
    row("OK: the store refuses the write", "OK", "refuse",
        "Your text is kept in the edit box: saving it failed, so nothing was changed.\n\n", all,
        all, with(kEditing, {"Command7 +e"}));
    // A change to another link must not stop the save. The first link is gone from the reloaded
    // list, and the text is in the link that was picked, now at place 1 instead of 2.
    row("OK: another link deleted", "OK", deleteFirst, "", {"Link 2", "typed"}, {"Link 2", "typed"},
        kListing);
    row("Delete Link: the link deleted", "Delete Link", deleteLast, deletedText(nothingDone),
        lastGone, lastGone, kListing);
    row("Delete Link: the link edited", "Delete Link", editLast, changedText(nothingDone),
        lastEdited, lastEdited, kListing);
    row("Delete Link: its row id taken by a new link", "Delete Link", takeItsRowId,
        changedText(nothingDone), lastReplaced, lastReplaced, kListing);
    row("Delete Link: its row id taken by a link listed alike", "Delete Link", takeItsRowIdAlike,
        changedText(nothingDone), all, all, kListing);
    // Nothing was changed, so the link stays chosen and the delete can be pressed again.
    row("Delete Link: the store held past the wait", "Delete Link", "hold",
        busyText(QStringLiteral("it was not deleted")), all, all, kSelected);
    row("Delete Link: the store refuses the write", "Delete Link", "refuse",
        "Deleting the link failed, so nothing was changed.\n\n", all, all, kSelected);
    // One link goes elsewhere and one here, which leaves "Link 2" alone.
    row("Delete Link: another link deleted", "Delete Link", deleteFirst, "", {"Link 2"}, {"Link 2"},
        kListing);
    const QString notOpened = QStringLiteral("it was not opened for editing");
    row("Edit Link: the link deleted", "Edit Link", deleteLast, deletedText(notOpened), lastGone,
        lastGone, kListing);
    row("Edit Link: the link edited", "Edit Link", editLast, changedText(notOpened), lastEdited,
        lastEdited, kListing);
    row("Edit Link: its row id taken by a new link", "Edit Link", takeItsRowId,
        changedText(notOpened), lastReplaced, lastReplaced, kListing);
    row("Edit Link: the store held past the wait", "Edit Link", "hold", busyText(notOpened), all,
        all, kSelected);
    // Opening an edit doesn't reload the list, so it still shows three entries while the store
    // holds two.
    row("Edit Link: another link deleted", "Edit Link", deleteFirst, "", all, {"Link 2", "Link 3"},
        kEditing);
}

void TestLinkMenu::othersChangeBeforeAnAction() {
    QFETCH(QString, action);
    QFETCH(QString, elsewhere);
    QFETCH(QString, prompt);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    LinkMenu menu;
    menu.open();
    menu.program.store.waitBriefly();
    LinkMenu::click(menu.links(), 2);
    // The edit is opened and filled before the other program steps in, so that OK alone meets the
    // change.
    if (action == QLatin1String("OK")) {
        menu.press(QStringLiteral("Edit Link"));
        menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("typed"));
    } else if (action == QLatin1String("Delete Link")) {
        menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
    }
    {
        // Declared inside the block so that a hold ends with it, before the checks below read the
        // store and press buttons again.
        std::optional<testsupport::StoreHolder> holder;
        if (elsewhere == QLatin1String("hold")) {
            holder.emplace(menu.program.store.storeFile());
        } else if (elsewhere == QLatin1String("refuse")) {
            menu.program.store.db().exec(QStringLiteral("PRAGMA query_only = ON"));
        } else {
            menu.program.store.byAnotherProgram(elsewhere);
        }
        menu.press(action);
        // Run for every row; where it was not turned on it changes nothing.
        menu.program.store.db().exec(QStringLiteral("PRAGMA query_only = OFF"));
    }
    QStringList boxes;
    for (const auto& message : std::as_const(menu.program.system.messages)) {
        // The delete question belongs to the action itself and is left out, so that only boxes
        // about the other program or the store remain.
        if (message.prompt != QLatin1String("Are you sure ?")) {
            boxes << message.prompt;
            QCOMPARE(message.code, 48);
            QCOMPARE(message.title, QStringLiteral("Link Menu"));
        }
    }
    // Such a prompt is only the start of the box. The box is cut to that start when it matches;
    // otherwise it is left whole, so that the comparison fails with its full text.
    if (prompt.endsWith(QLatin1String("\n\n")) && boxes.size() == 1 &&
        boxes.front().startsWith(prompt)) {
        boxes.front() = prompt;
    }
    QCOMPARE(boxes, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(menu.entries(), entries);
    QCOMPARE(menu.storedDescs(), stored);
    QCOMPARE(look(menu), state(expected));
    if (action == QLatin1String("OK") && !prompt.isEmpty()) {
        QCOMPARE(menu.text(QStringLiteral("Text7")), QStringLiteral("typed"));
        // The operator may leave, and nothing is written on the way.
        menu.press(QStringLiteral("Back to Main"));
        QVERIFY(menu.program.windows.isLoaded(ui::windows::main));
        // The number of links is unchanged on leaving, so the text that was kept has not been
        // added as a link.
        QCOMPARE(menu.program.store.rows(QStringLiteral("link"), {"Desc"}).size(),
                 static_cast<std::size_t>(stored.size()));
    } else if (expected == kSelected && action == QLatin1String("Edit Link")) {
        // Still chosen: pressed again once the store is free, it opens the link's description.
        menu.press(action);
        QCOMPARE(look(menu), state(kEditing));
        QCOMPARE(menu.text(QStringLiteral("Text7")), QStringLiteral("Link 3"));
    } else if (expected == kSelected) {
        // Still chosen: pressed again once the store is free, it acts.
        menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
        menu.press(action);
        QCOMPARE(menu.entries(), (QStringList{"Link 1", "Link 2"}));
    }
    if (action == QLatin1String("Edit Link") && expected == kEditing) {
        // The edit box holds the description of the link that was clicked, although the first
        // link's removal has moved every place in the store.
        QCOMPARE(menu.text(QStringLiteral("Text7")), QStringLiteral("Link 3"));
    }
}

void TestLinkMenu::listFollowsTheStoreAtEachReload() {
    LinkMenu menu;
    menu.open();
    // Another program deletes the first link and appends one; the list shows both changes once
    // a new link is made, in the store's order.
    menu.program.store.byAnotherProgram(QStringLiteral(
        "DELETE FROM link WHERE rowid = 1; INSERT INTO link (Desc, path) VALUES ('EXT', '/ext')"));
    menu.makeLink(QStringLiteral("news.txt"), QStringLiteral("MINE"));
    // "EXT" is put in before "MINE", and both come after the links that were there, so the list
    // runs by row id and not by who wrote the link.
    QCOMPARE(menu.entries(), (QStringList{"Link 2", "Link 3", "EXT", "MINE"}));
    LinkMenu::click(menu.links(), 2);
    QCOMPARE(menu.text(QStringLiteral("Text1")), QStringLiteral("/ext"));
    // And after an edit.
    menu.program.store.byAnotherProgram(QStringLiteral("DELETE FROM link WHERE Desc = 'MINE'"));
    LinkMenu::click(menu.links(), 0);
    menu.press(QStringLiteral("Edit Link"));
    menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("Link 2, edited"));
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.entries(), (QStringList{"Link 2, edited", "Link 3", "EXT"}));
    // Changes to links that the operator isn't acting on are picked up without a box.
    QVERIFY(menu.program.system.messages.isEmpty());
}

void TestLinkMenu::clickOnALinkChangedElsewhere_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("entries");
    const QString notChosen = QStringLiteral("it was not chosen");
    QTest::newRow("deleted") << "DELETE FROM link WHERE rowid = 2" << deletedText(notChosen)
                             << QStringList{"Link 1", "Link 3"};
    // Only the path is changed, which the list doesn't show, so the click must compare more of the
    // link than its entry.
    QTest::newRow("edited") << "UPDATE link SET path = '/moved' WHERE rowid = 2"
                            << changedText(notChosen) << QStringList{"Link 1", "Link 2", "Link 3"};
    QTest::newRow("every link deleted")
        << "DELETE FROM link" << deletedText(notChosen) << QStringList();
    // The new link has id 3 again, so the click finds a link there, and must see that it is
    // another one: the box says changed, not deleted.
    QTest::newRow("last deleted, its row id taken by a new link")
        << "DELETE FROM link WHERE rowid = 3; INSERT INTO link (Desc) VALUES ('Their new')"
        << changedText(notChosen) << QStringList{"Link 1", "Link 2", "Their new"};
}

void TestLinkMenu::clickOnALinkChangedElsewhere() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, prompt);
    QFETCH(QStringList, entries);
    LinkMenu menu;
    menu.open();
    menu.program.store.byAnotherProgram(elsewhere);
    // Picks the entry that the statement touches: the third for the row about id 3, and the second
    // for the others.
    const int row = elsewhere.contains(QLatin1String("rowid = 3")) ? 2 : 1;
    LinkMenu::click(menu.links(), row);
    QCOMPARE(menu.program.system.messages.size(), 1);
    QCOMPARE(menu.program.system.messages.front().prompt, prompt);
    QCOMPARE(menu.program.system.messages.front().title, QStringLiteral("Link Menu"));
    QCOMPARE(menu.entries(), entries);
    QCOMPARE(look(menu), state(kListing));
    // The path must not be shown for a link that could not be chosen.
    QCOMPARE(menu.text(QStringLiteral("Text1")), QString());
    // With every link deleted there is no entry left to click.
    if (entries.isEmpty()) {
        return;
    }
    // The reloaded list maps each entry to its link again.
    LinkMenu::click(menu.links(), row);
    // Still one box: the second click raises none, because the list was reloaded after the first.
    QCOMPARE(menu.program.system.messages.size(), 1);
    QCOMPARE(look(menu), state(kSelected));
}

void TestLinkMenu::deleteAsksAndOnlyYesDeletes() {
    LinkMenu menu;
    menu.open();
    LinkMenu::click(menu.links(), 1);
    // An answer that is neither Yes nor No stands for the rest: anything but Yes leaves the link,
    // the choice and the path as they were.
    for (const int answer : {platform::msgbox::kAnswerNo, platform::msgbox::kAnswerOk}) {
        menu.program.system.answers.enqueue(answer);
        menu.press(QStringLiteral("Delete Link"));
        QCOMPARE(menu.storedLinks().size(), 3u);
        QCOMPARE(look(menu), state(kSelected));
        QCOMPARE(menu.text(QStringLiteral("Text1")), menu.paths[1]);
    }
    menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
    menu.press(QStringLiteral("Delete Link"));
    // One question for each of the three presses, No, OK and Yes, and no other box.
    QCOMPARE(menu.program.system.messages.size(), 3);
    for (const auto& message : std::as_const(menu.program.system.messages)) {
        QCOMPARE(message.prompt, QStringLiteral("Are you sure ?"));
        QCOMPARE(message.code, 52);
        QCOMPARE(message.title, QStringLiteral("Delete this Link"));
    }
    const std::vector<Row> left = menu.storedLinks();
    QCOMPARE(left.size(), 2u);
    QCOMPARE(left[0][0], QStringLiteral("Link 1"));
    QCOMPARE(left[1][0], QStringLiteral("Link 3"));
    // The list is rebuilt, so its places map to the links that are left.
    LinkMenu::click(menu.links(), 1);
    // "Link 3" has moved up to place 1. With the old mapping the click would look for the deleted
    // link.
    QCOMPARE(menu.text(QStringLiteral("Text1")), menu.paths[2]);
}

void TestLinkMenu::deletingTheOnlyLinkEmptiesTheList() {
    LinkMenu menu(1);
    menu.open();
    LinkMenu::click(menu.links(), 0);
    menu.program.system.answers.enqueue(platform::msgbox::kAnswerYes);
    menu.press(QStringLiteral("Delete Link"));
    QVERIFY(menu.storedLinks().empty());
    QCOMPARE(menu.links()->ListCount(), 0);
    QCOMPARE(look(menu), state(kListing));
    QCOMPARE(menu.text(QStringLiteral("Text1")), QString());
}

void TestLinkMenu::backToMainLoadsTheMainWindowAfresh_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Back to Main") << "button";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("close box") << "close";
    QTest::newRow("close box while editing") << "close while editing";
}

void TestLinkMenu::backToMainLoadsTheMainWindowAfresh() {
    QFETCH(QString, how);
    LinkMenu menu;
    // A file that changed since its length was stored: the main window's first tick logs it.
    menu.program.store.makeFile(QStringLiteral("start/news.txt"), 25);
    Form* window = menu.open();
    const std::vector<Row> before = menu.storedLinks();
    if (how == QLatin1String("button")) {
        menu.press(QStringLiteral("Back to Main"));
    } else if (how == QLatin1String("enter")) {
        // The keypad's Enter, which Qt reports as another key than Return.
        QTest::keyClick(menu.links(), Qt::Key_Enter);
    } else {
        if (how.endsWith(QLatin1String("editing"))) {
            LinkMenu::click(menu.links(), 0);
            menu.press(QStringLiteral("Edit Link"));
            menu.get<QLineEdit>(QStringLiteral("Text7"))->setText(QStringLiteral("not saved"));
        }
        // The close box must lead to the main window too; otherwise the program would be left
        // without a window.
        window->close();
    }
    QVERIFY(!menu.program.windows.isLoaded(kLinkMenu));
    // Leaving never saves: "not saved" was typed into an open edit and must not be in the store.
    QCOMPARE(menu.storedLinks(), before);
    auto* main = qobject_cast<ui::MainWindow*>(menu.program.loaded(ui::windows::main));
    QVERIFY(main != nullptr && main->isVisible());
    // A main window loaded afresh still has its first check ahead, so no update is logged before
    // the tick and exactly one after it.
    QCOMPARE(main->schedule.FirstCheckPending, 1);
    QCOMPARE(menu.program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 0u);
    menu.program.tick(ui::windows::main, QStringLiteral("Timer3"));
    QCOMPARE(menu.program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
}

void TestLinkMenu::newLinkIsAppendedWithItsFacts_data() {
    QTest::addColumn<QString>("folder");  // within the store's folder, or "/" for the root
    QTest::addColumn<QString>("name");
    QTest::newRow("nested folder") << "start/deep/er"
                                   << "inner.txt";
    // Quotes and blanks must come through the file list, the path and the store unchanged.
    QTest::newRow("blanks and quotes") << "start"
                                       << "it's a \"quoted\" name.txt";
    QTest::newRow("letters of other scripts") << "start"
                                              << "Ærø ñandú 日本語 🙂.txt";
    QTest::newRow("newline") << "start"
                             << "two\nlines.txt";
    // The name stays empty here, because what lies at the root differs between machines; the test
    // takes the first file it finds.
    QTest::newRow("a root") << "/"
                            << "";
}

void TestLinkMenu::newLinkIsAppendedWithItsFacts() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    LinkMenu menu;
    QString folderPath;
    if (folder == QLatin1String("/")) {
        // Only read: a file already at the root, if there is one to link.
        folderPath = QDir::toNativeSeparators(QDir::rootPath());
        const QStringList atRoot = QDir::root().entryList(QDir::Files, QDir::Name);
        if (atRoot.isEmpty()) {
            // QSKIP leaves the function, so front() below is never called on an empty list.
            QSKIP("No file at the root to link.");
        }
        name = atRoot.front();
    } else {
        folderPath = QDir::toNativeSeparators(
            QFileInfo(menu.program.store.makeFile(folder + u'/' + name, 1234)).absolutePath());
    }
    const std::vector<Row> before = menu.storedLinks();
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    // The picker starts in the program's current folder. Moving the folder list takes the file
    // list along, and the file is then listed to be clicked.
    menu.folders()->setPath(folderPath);
    menu.clickFile(name);
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("New one"));
    menu.press(QStringLiteral("Make new Link"));
    QVERIFY(menu.program.system.messages.isEmpty());

    const std::vector<Row> after = menu.storedLinks();
    QCOMPARE(after.size(), before.size() + 1);
    // All rows but the last are the old ones, unchanged and in order, so the new link was added at
    // the end.
    QCOMPARE(std::vector<Row>(after.begin(), after.end() - 1), before);
    const QString separator = QDir::separator();
    // A root already ends in a separator: "/" and "name" give "/name", while "er" and "inner.txt"
    // need one put between them. A second separator would make a path that compares as another
    // file's.
    const QString expectedPath =
        folderPath.endsWith(separator) ? folderPath + name : folderPath + separator + name;
    const Row& made = after.back();
    QCOMPARE(made[0], QStringLiteral("New one"));
    QCOMPARE(made[1], expectedPath);
    QCOMPARE(made[1].count(separator + separator), 0);
    QVERIFY(QFileInfo::exists(made[1]));  // the very file clicked
    // Taken from the file at the stored path, which also covers the root row, where the size isn't
    // known beforehand.
    QCOMPARE(made[2], store::numberText(QFileInfo(made[1]).size()));
    // In the form the check pass writes.
    QCOMPARE(made[3], menu.program.system.fileDateTime(made[1]));

    // The list page, in its Listing state, shows it last on the next tick.
    QCOMPARE(look(menu), state(kListing));
    // The list page is back at once, but the list is read again only on the tick.
    menu.program.tick(kLinkMenu, QStringLiteral("Timer1"));
    QCOMPARE(menu.links()->ListCount(), 4);
    QCOMPARE(menu.entries().back(), QStringLiteral("New one"));
    LinkMenu::click(menu.links(), 3);
    QCOMPARE(menu.text(QStringLiteral("Text1")), expectedPath);
}

void TestLinkMenu::sameFileMayBeLinkedAgain() {
    LinkMenu menu;
    menu.open();
    menu.makeLink(QStringLiteral("rules.txt"), QStringLiteral("Once"));
    // The file stays chosen; clicking it again allows another link.
    menu.press(QStringLiteral("Make a new link"));
    QCOMPARE(menu.files()->FileName(), QStringLiteral("rules.txt"));
    // The file is still chosen, yet the button is disabled, so a second press can't make the same
    // link twice by accident.
    QVERIFY(!menu.button(QStringLiteral("Make new Link"))->isEnabled());
    // A click on the entry that is already chosen must count as a choice, although the list's
    // current row doesn't change.
    menu.clickFile(QStringLiteral("rules.txt"));
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("Twice"));
    menu.press(QStringLiteral("Make new Link"));
    const std::vector<Row> links = menu.storedLinks();
    // The three links of the start and the two made here.
    QCOMPARE(links.size(), 5u);
    QCOMPARE(links[3][1], links[4][1]);
    QCOMPARE(links[3][0], QStringLiteral("Once"));
    QCOMPARE(links[4][0], QStringLiteral("Twice"));
}

void TestLinkMenu::missingDescriptionIsAskedFor() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    menu.clickFile(QStringLiteral("news.txt"));
    menu.press(QStringLiteral("Make new Link"));
    QCOMPARE(menu.program.system.messages.size(), 1);
    const auto& message = menu.program.system.messages.front();
    QCOMPARE(message.prompt, QStringLiteral(" You must type a Description for this link"));
    QCOMPARE(message.code, 48);
    QCOMPARE(message.title, QStringLiteral("Missing Description"));
    QCOMPARE(menu.window()->focusWidget(), menu.get<QWidget>(QStringLiteral("Text2")));
    QCOMPARE(menu.storedLinks().size(), 3u);
    // The picker stays open with the file chosen, so only the description is left to fill in.
    QCOMPARE(look(menu), state(kPicking, kPickerWithAFile));

    // Blanks are a description.
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral(" "));
    menu.press(QStringLiteral("Make new Link"));
    QCOMPARE(menu.program.system.messages.size(), 1);
    QCOMPARE(menu.storedLinks().back()[0], QStringLiteral(" "));
}

void TestLinkMenu::factsThatCannotBeTakenStayEmpty() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    menu.clickFile(QStringLiteral("files.txt"));
    // The path was settled by the click, so the link can be made without the file; only its length
    // and time can't be read, and they are stored as empty texts.
    QVERIFY(QFile::remove(menu.paths[2]));  // gone between the click and the link
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("Gone"));
    menu.press(QStringLiteral("Make new Link"));
    QVERIFY(menu.program.system.messages.isEmpty());
    const Row made = menu.storedLinks().back();
    QCOMPARE(made, (Row{"Gone", menu.paths[2], "", ""}));
}

void TestLinkMenu::nameThatIsNotTextIsRefused() {
#ifndef Q_OS_UNIX
    QSKIP("File names are text on this platform.");
#else
    LinkMenu menu;
    const QByteArray badName = QFile::encodeName(menu.start) + "/bad\xff.txt";
    // The byte 0xff can't occur in UTF-8, so the name has no exact QString form. The file is
    // therefore made with the system's own call on the raw bytes.
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Runs on every way out, including the early return of a failed QVERIFY. It is declared after
    // menu and so runs before menu and its folder are gone.
    const auto removeBadName = qScopeGuard([&badName] { ::unlink(badName.constData()); });
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    int bad = -1;
    for (int i = 0; i < menu.files()->ListCount(); ++i) {
        // Asks the list which entry has no text form, since the name as shown can't be compared
        // with the raw bytes.
        if (!menu.files()->isNameText(i)) {
            bad = i;
        }
    }
    QVERIFY(bad >= 0);  // listed
    LinkMenu::click(menu.files(), bad);
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("Bad"));
    menu.press(QStringLiteral("Make new Link"));
    QCOMPARE(menu.program.system.messages.size(), 1);
    QVERIFY(menu.program.system.messages.front().prompt.contains(QStringLiteral("not valid text")));
    QCOMPARE(menu.program.system.messages.front().code, 48);
    QCOMPARE(menu.storedLinks().size(), 3u);
    // The picker stays open so that another file can be chosen.
    QVERIFY(menu.get<QWidget>(QStringLiteral("Frame3"))->isVisible());
#endif
}

void TestLinkMenu::chosenFileThatBecameAFolderIsRefused() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    menu.clickFile(QStringLiteral("files.txt"));
    // The path now leads to a folder. That is refused, while a path that leads to nothing is still
    // accepted, with its length and time left empty.
    QVERIFY(QFile::remove(menu.paths[2]));
    QVERIFY(QDir().mkdir(menu.paths[2]));
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("A folder"));
    menu.press(QStringLiteral("Make new Link"));
    QCOMPARE(menu.program.system.messages.size(), 1);
    QCOMPARE(menu.program.system.messages.front().prompt,
             QStringLiteral("\"%1\" is a folder. A link is made to a file: choose one in the list "
                            "of files.")
                 .arg(menu.paths[2]));
    QCOMPARE(menu.storedLinks().size(), 3u);
    QCOMPARE(look(menu), state(kPicking, kPickerWithAFile));
}

void TestLinkMenu::newLinkWhoseSaveFailsIsReported() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    menu.clickFile(QStringLiteral("news.txt"));
    menu.get<QLineEdit>(QStringLiteral("Text2"))->setText(QStringLiteral("Not saved"));
    const std::vector<Row> before = menu.storedLinks();
    // Makes the program's own connection refuse writes, so the insert fails although the file and
    // the description are good.
    menu.program.store.db().exec(QStringLiteral("PRAGMA query_only = ON"));
    menu.press(QStringLiteral("Make new Link"));
    menu.program.store.db().exec(QStringLiteral("PRAGMA query_only = OFF"));
    QCOMPARE(menu.program.system.messages.size(), 1);
    const auto& message = menu.program.system.messages.front();
    // Only the start is compared, because the store's own message follows the blank line.
    QVERIFY(message.prompt.startsWith(QStringLiteral("Saving the new link failed.\n\n")));
    QCOMPARE(message.code, 48);
    QCOMPARE(message.title, QStringLiteral("Link Menu"));
    // The steps after the save run all the same, and nothing is written later.
    QCOMPARE(look(menu), state(kListing));
    LinkMenu::click(menu.links(), 0);
    // A later save goes through and writes the same description again. If the failed link had been
    // held back for a later write, it would turn up in this comparison.
    menu.press(QStringLiteral("Edit Link"));
    menu.press(QStringLiteral("OK"));
    QCOMPARE(menu.storedLinks(), before);
}

void TestLinkMenu::makeNewLinkWaitsForAChosenFile() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    menu.clickFile(QStringLiteral("news.txt"));
    QVERIFY(menu.button(QStringLiteral("Make new Link"))->isEnabled());
    // Another folder: no file is chosen there, so no link can be made yet.
    const QString other =
        QFileInfo(menu.program.store.makeFile(QStringLiteral("other/b.txt"), 2)).absolutePath();
    menu.folders()->setPath(other);
    QCOMPARE(menu.files()->Path(), QDir::toNativeSeparators(other));
    // The file list has moved to another folder and has no choice there, which is why the button
    // is disabled again.
    QCOMPARE(menu.files()->ListIndex(), -1);
    QVERIFY(!menu.button(QStringLiteral("Make new Link"))->isEnabled());
    QVERIFY(!menu.get<QLineEdit>(QStringLiteral("Text2"))->isReadOnly());  // stays unlocked
    menu.clickFile(QStringLiteral("b.txt"));
    QVERIFY(menu.button(QStringLiteral("Make new Link"))->isEnabled());
    // The same after a drive change.
    menu.drives()->setDrive(menu.drives()->Drive());
    QCOMPARE(menu.folders()->Path(), menu.start);
    QVERIFY(!menu.button(QStringLiteral("Make new Link"))->isEnabled());
    QVERIFY(menu.program.system.messages.isEmpty());
}

void TestLinkMenu::listsKeepTheirChoicesWhileLoaded() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    const QString other =
        QFileInfo(menu.program.store.makeFile(QStringLiteral("other/b.txt"), 2)).absolutePath();
    menu.folders()->setPath(other);
    menu.clickFile(QStringLiteral("b.txt"));
    const QString drive = menu.drives()->Drive();
    menu.press(QStringLiteral("Back"));
    menu.press(QStringLiteral("Make a new link"));
    // Drive, folder and file all outlast a trip to the list page, and so does the enabled button
    // that depends on the file.
    QCOMPARE(menu.drives()->Drive(), drive);
    QCOMPARE(menu.folders()->Path(), QDir::toNativeSeparators(other));
    QCOMPARE(menu.files()->FileName(), QStringLiteral("b.txt"));
    QVERIFY(menu.button(QStringLiteral("Make new Link"))->isEnabled());
}

void TestLinkMenu::driveAOrBIsRefused_data() {
    QTest::addColumn<QString>("drive");
    // Both cases of the letter are tried, so the refusal can't hang on how the drive is spelled.
    for (const char* drive : {"A:", "a:", "B:", "b:"}) {
        QTest::newRow(drive) << drive;
    }
}

void TestLinkMenu::driveAOrBIsRefused() {
    QFETCH(QString, drive);
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    if (menu.drives()->findText(drive) < 0) {
        menu.drives()->addItem(drive);  // a machine without such a drive is given one
    }
    // The refusal and the move to the fallback drive happen within this call, so both can be
    // checked straight after it.
    menu.drives()->setDrive(drive);
    QCOMPARE(menu.program.system.messages.size(), 1);
    const auto& message = menu.program.system.messages.front();
    QCOMPARE(message.prompt, QStringLiteral("You can't use A or B drive !!!"));
    QCOMPARE(message.code, 48);
    QCOMPARE(message.title, QStringLiteral("Error on Drive's"));
    // On to the fallback drive, whose current folder the lists show.
    const QString fallback = platform::forms::fallbackDrive();
    QCOMPARE(menu.drives()->Drive(), fallback);
    // If the starting folder is on the fallback drive, that folder is the drive's current one;
    // otherwise the drive's root is expected.
    const QString expected = menu.drives()->driveOf(menu.start) == fallback
                                 ? menu.start
                                 : platform::forms::driveRoot(fallback);
    QCOMPARE(menu.folders()->Path(), expected);
    QCOMPARE(menu.files()->Path(), expected);
}

void TestLinkMenu::driveThatCannotBeReadFallsBackOnce() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    // A path inside the test's folder that is never created, so reading it fails on every
    // platform.
    const QString gone = QDir(menu.program.store.folder()).filePath(QStringLiteral("no medium"));
    menu.drives()->addItem(gone);  // a drive of the test's own, with nothing in it
    menu.drives()->setDrive(gone);
    // One box, although the drive changes twice, first to the missing one and then to the
    // fallback.
    QCOMPARE(menu.program.system.messages.size(), 1);
    const auto& message = menu.program.system.messages.front();
    QCOMPARE(message.prompt, QStringLiteral("No disk in CD-Rom drive !!!"));
    QCOMPARE(message.code, 48);
    QCOMPARE(message.title, QStringLiteral("Error on Drive's"));
    QCOMPARE(menu.drives()->Drive(), platform::forms::fallbackDrive());
    QCOMPARE(menu.folders()->Path(), menu.start);  // the fallback drive's current folder
    // The three files made at the start, so the file list has followed the folder list back.
    QCOMPARE(menu.files()->ListCount(), 3);
}

void TestLinkMenu::fallbackThatFailsTooLeavesTheListsWhereTheyWere() {
    LinkMenu menu;
    menu.open();
    menu.press(QStringLiteral("Make a new link"));
    // The folder the program started in, which is the fallback drive's current folder, goes.
    const QString start = menu.start;
    const QStringList listed = {"files.txt", "news.txt", "rules.txt"};
    // The folder is left before it is removed, since some systems refuse to delete a process's
    // current folder.
    QDir::setCurrent(menu.previous);
    QVERIFY(QDir(start).removeRecursively());
    const QString gone = QDir(menu.program.store.folder()).filePath(QStringLiteral("no medium"));
    menu.drives()->addItem(gone);
    // Both reads fail here, the chosen drive's and then the fallback's. A second failure that was
    // handled like the first would fall back again and again.
    menu.drives()->setDrive(gone);
    // Told once, tried once.
    QCOMPARE(menu.program.system.messages.size(), 1);
    QCOMPARE(menu.program.system.messages.front().prompt,
             QStringLiteral("No disk in CD-Rom drive !!!"));
    QCOMPARE(menu.folders()->Path(), start);
    QCOMPARE(menu.files()->Path(), start);
    QStringList files;
    for (int i = 0; i < menu.files()->ListCount(); ++i) {
        files << menu.files()->List(i);
    }
    // The files are gone from disk, but the entries stay as they were read: a move that fails must
    // not clear the lists.
    QCOMPARE(files, listed);
    // The drive list must agree with the folder list again, and not stay on the drive that failed.
    QCOMPARE(menu.drives()->Drive(), menu.drives()->driveOf(start));
    // The window is still usable.
    menu.press(QStringLiteral("Back"));
    QCOMPARE(look(menu), state(kListing));
}

void TestLinkMenu::actionsWaitForAHeldStoreWithTheWindowPainting_data() {
    QTest::addColumn<QStringList>("before");  // with the store free
    QTest::addColumn<QString>("action");      // while another program holds it
    QTest::addColumn<QStringList>("after");   // with the store free again
    QTest::addColumn<bool>("letGo");          // or else held past the store's wait
    QTest::addColumn<QString>("box");         // how the box begins, or none
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("editBox");
    const QStringList all = {"Link 1", "Link 2", "Link 3"};
    const QStringList firstGone = {"Link 2", "Link 3"};
    const QStringList lastGone = {"Link 1", "Link 2"};
    const QStringList chosen = {"tick", "link 2"};
    // What is expected at the end; every action has two, one for a store that is let go in time
    // and one for a store that is not.
    struct Outcome {
        QString box;
        QStringList entries;
        QStringList stored;
        QString editBox;
    };
    // Makes two table rows of each call with the same steps, so the two outcomes differ only in
    // how long the store is held.
    const auto rows = [](const char* name, const QStringList& before, const QString& action,
                         const QStringList& after, const Outcome& letGo, const Outcome& busy) {
        QTest::addRow("%s, let go", name) << before << action << after << true << letGo.box
                                          << letGo.entries << letGo.stored << letGo.editBox;
        QTest::addRow("%s, held past the wait", name)
            << before << action << after << false << busy.box << busy.entries << busy.stored
            << busy.editBox;
    };
    // Another program's delete shows once the list is loaded; a load that could not read the
    // store leaves the list as it was.
    rows("loading the list", {"tick", "elsewhere DELETE FROM link WHERE rowid = 1", "pending"},
         "tick", {}, {"", firstGone, firstGone, ""}, {"", all, firstGone, ""});
    // A choice that could not look at the link chooses none: the delete after it does nothing.
    rows("choosing a link", {"tick"}, "link 2", {"yes Delete Link"}, {"", lastGone, lastGone, ""},
         {"No link is chosen, so none was deleted.", all, all, ""});
    // A link that could not be looked at is not opened for editing: the list page stays.
    rows("Edit Link", chosen, "Edit Link", {}, {"", all, all, "Link 3"},
         {"The store is busy: ", all, all, ""});
    const QStringList typed = {"Link 1", "Link 2", "typed"};
    // The edit box reads "typed" in both outcomes: after a save it is hidden but not emptied, and
    // after a busy store it is kept for another try.
    rows("OK", {"tick", "link 2", "Edit Link", "edit typed"}, "OK", {}, {"", typed, typed, "typed"},
         {busyText(QStringLiteral("your text was not saved; it is kept in the edit box")), all, all,
          "typed"});
    rows("Delete Link", chosen, "yes Delete Link", {}, {"", lastGone, lastGone, ""},
         {busyText(QStringLiteral("it was not deleted")), all, all, ""});
    const QStringList made = {"Link 1", "Link 2", "Link 3", "MINE"};
    // The tick comes after the store is free, since a link that was saved shows only once the list
    // is read again.
    rows("Make new Link", {"tick", "Make a new link", "file news.txt", "type MINE"},
         "Make new Link", {"tick"}, {"", made, made, ""},
         {"Saving the new link failed.", all, all, ""});
}

void TestLinkMenu::actionsWaitForAHeldStoreWithTheWindowPainting() {
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QStringList, after);
    QFETCH(bool, letGo);
    QFETCH(QString, box);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, stored);
    QFETCH(QString, editBox);
    LinkMenu menu;
    Form* window = menu.program.show(kLinkMenu);
    // Unlike open(), this fails the test: a window that isn't on the screen gets no paint events
    // to count. The first tick is left to the steps, each of which begins with one.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (const QString& step : std::as_const(before)) {
        act(menu, step);
    }
    // No box may come from the preparation, or it would be taken for the action's own below.
    QVERIFY(menu.program.system.messages.isEmpty());
    const QString storeFile = menu.program.store.storeFile();
    {
        RepaintWatcher watcher(window);
        if (letGo) {
            // This hold ends by itself while the action waits. That it has ended when act()
            // returns shows that the action waited and did not give up.
            const testsupport::HoldLetGoLater hold(storeFile, 300);
            act(menu, action);
            // The action waited for the store, and events went on meanwhile.
            QVERIFY(!hold.isHeld());
        } else {
            // Set before the store is held, so the action's wait runs out while the hold, which
            // lasts to the end of the block, is still on.
            menu.program.store.waitAtMost(300);
            const testsupport::StoreHolder hold(storeFile);
            act(menu, action);
        }
        // The paints are counted during the action alone. A wait that blocked the event loop would
        // leave next to none.
        QVERIFY2(watcher.paints >= 10, qPrintable(QString::number(watcher.paints)));
    }
    for (const QString& step : std::as_const(after)) {
        act(menu, step);
    }
    QStringList boxes;
    for (const auto& message : std::as_const(menu.program.system.messages)) {
        if (message.prompt != QLatin1String("Are you sure ?")) {
            // Each box is cut to the length of the expected start. When none is expected a box
            // becomes an empty text in the list, which still differs from an empty list, so it
            // isn't missed.
            boxes << message.prompt.left(box.size());
        }
    }
    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(menu.entries(), entries);
    QCOMPARE(menu.storedDescs(), stored);
    QCOMPARE(menu.text(QStringLiteral("Text7")), editBox);
}

QTEST_MAIN(TestLinkMenu)
#include "tst_linkmenu.moc"
