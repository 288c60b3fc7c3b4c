/*
 * Drives the help and about windows through their real buttons and keys and checks what they show,
 * where their controls stand and which window appears when one is left. Program starts at the main
 * window and clicks through to help; tests of the about window go one click further. The expected
 * texts are kept here in full, and the layout tests share a table format, filled by addPlaces and
 * read by placedControl. Each test builds its own Program, so no test depends on what another one
 * did to the windows or the store.
 */
#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "support/ProgramFixture.h"
#include "ui/Credits.h"
#include "ui/Pictures.h"
#include "ui/help/LockedTextBox.h"
#include "ui/main/MainWindow.h"

using platform::forms::Form;
using platform::forms::twipsRect;
using testsupport::ProgramFixture;

namespace {

// These are the names under which the fixture looks up loaded windows. For help and about they are
// also the form's object name, which the layout tables use as the parent of the outermost
// controls.
const QString kMain = QStringLiteral("main");
const QString kHelp = QStringLiteral("help");
const QString kAbout = QStringLiteral("about");
// The text ends in a carriage return and a line feed. LockedTextBox's text() gives both back,
// while toPlainText() gives the line feed alone, so the two readings of the box have different
// expected values.
const QString kLoadText =
    QStringLiteral("Click on one of the subj. and a help text will apper her.\r\n");

// Builds the long runs of blanks that the subject texts use as padding. Written as a count, a run
// of 170 can be checked and changed, which a literal of that length would not allow at a glance.
QString spaces(int count) {
    return QString(count, u' ');
}

// The help subjects as the operator reads them: each button's caption, title and whole text.
struct Subject {
    QString button;
    QString caption;
    QString title;
    QString text;
};

// The spelling, the typographic quotes and the number of blanks are all part of what is compared,
// so correcting a word here makes the tests fail unless the window's text changes too. The order
// matters as well: subjectsInAnyOrder picks entries by index, 0 for Command1 up to 6 for Command8.
// There is no entry for Command3.
QList<Subject> subjects() {
    return {
        {"Command1", "Main Menu", "How to use Main Menu",
         QStringLiteral(
             "There is 9 buttons in the Main Menu.                                     you just "
             "select one of them and press on it, then a new window will popup. You can find more "
             "help for eight button her, just click on ex. ‘ All Links ‘ and you will get the "
             "help file for this.")},
        {"Command2", "Config", "How to Config Morvick Viewer V3.0",
         QStringLiteral(
             "You can config your Morvick Viewer, to scan for updates avery 10, 30, 60, 120, 240, "
             "720 or 1440 minutes. And you can also get it to popup on updates and/or Beep on "
             "updates.") +
             spaces(114) +
             QStringLiteral(
                 "Ex. you have selected scan avery 12 hours whit Popup and Beep on updates.") +
             spaces(170) +
             QStringLiteral(
                 "On avery 12:00:00 and 00:00:00 Morvick View will check for updates, it there are "
                 "any new updates, the Main Menu will popup ( if you are using Scan mode ) on your "
                 "screen and beep 3 times.")},
        {"Command4", "Scan Mode", "What is Scan mode :",
         QStringLiteral(
             "When you puss Scan mode, the Morvick Viewer will minimise the Main Menu, and start "
             "scanning for updates after you configuration in Morvick Viewer. For getting Main "
             "Menu back, you just click on your Start Bar (Power Bar) and select Morvick Viewer, "
             "them it will popup again. You don’t need to use the Scan Mode, it will check for "
             "updates even if it’s not in Scan mode. The resign for Scan mode is. I do not like "
             "to have to many windows on my screen, so when i puss Scan mode the Morvick Viewer "
             "is still running, but i will first see it when there are any new updates. You can "
             "config Morvick Viewer to popup on updates and/or Beep on updates. You can get more "
             "info about this by pushing the Config button !.")},
        {"Command5", "All Links", "View All Links",
         QStringLiteral(
             "when you press on this one, you will see all your links If you want to see one of "
             "this links, you just press 2 times on the name or press ‘ View it ‘ and the link "
             "will be loaded in to your Notepad, if the file it bigger then 32K the file will be "
             "loaded in to Wordpad.") +
             QStringLiteral(" You can edit the file if you like or print it out. Just remember if "
                            "you edit the "
                            "file, and save it. It will popup in Updates on the next check ! You "
                            "can press on  ‘ "
                            "Update now ‘ after you have edit the file, and remove it from the "
                            "Updates menu..")},
        {"Command6", "Updates", "View Updates / New Updates",
         QStringLiteral(
             "When one or more of your links are updated, it will popup in to this menu. If you "
             "want to see one of this links, you just press 2 times on the name or press ‘ View "
             "it ‘ and the link will be loaded in to your Notepad. If the file it bigger then 32K "
             "the file will be loaded in to Wordpad. You can edit the file if you like or print "
             "it out. You also can remove the updated link by pressing on the name first, then "
             "press on Remove it. Them the updated link will be remove from updates !") +
             QStringLiteral(
                 " Avery time one of your links are updated, it will be copy over to the update "
                 "menu, "
                 "so it’s possible that the same link is in the update menu more then ones ! You "
                 "can "
                 "config the update notes to beep and/or Popup on updates. You can see more info "
                 "about it in ‘ Config ‘")},
        {"Command7", "Link Menu", "How to use the Links Menu :",
         QStringLiteral("How to make a new link :") + spaces(55) +
             QStringLiteral("Press on ‘Links Menu‘, then select the path to one of your Morvick "
                            "Save file. Type "
                            "a description for the link, and press      ‘ Make a new link ‘ and "
                            "now you have a "
                            "new link. Easy : )") +
             spaces(101) + QStringLiteral("How to Delete a link :") + spaces(60) +
             QStringLiteral(
                 "First you click on the name of the link you wish to delete, then press on the "
                 "delete button. Now your link is gone.") +
             spaces(20) +
             QStringLiteral("Morvick Viewer will NOT delete the file on your harddrive, only in "
                            "the database.") +
             spaces(170) + QStringLiteral("Edit Link:") + spaces(80) +
             QStringLiteral(
                 "First you click on the name of the link you wish to edit the description on, "
                 "then "
                 "press on the edit button.Now you can type a new description for you link.")},
        {"Command8", "Update Now", "Check for Updates Now :",
         QStringLiteral(
             "When you puss this button Morvick Viewer will check for new updates right away.")},
    };
}

// The about text's lines as written, by their number; the others are the maker's own.
const QMap<int, QString> kAboutLines = {
    {1, QStringLiteral("The reason for this program: Morvick doesn't have a viewer.")},
    {4, QString()},
    {5, QStringLiteral("How does this work.")},
    {6, QString()},
    {7,
     QStringLiteral("It's very simple, you just make a link to one of your Morvick saved files,")},
    {8, QStringLiteral(
            "and type in the appropriate description for it. Now Morvick viewer will check")},
    {9, QStringLiteral(
            "that file for updates every 10,30,60,120,240,720 or 1440 min.'s. If there are any ")},
    {10, QStringLiteral("updates, it")},
    {11, QStringLiteral(
             "will tag the update link on the Updates Menu. If you click on the Update link")},
    {12, QStringLiteral(
             "with your mouse, it will show when the update was marked. If you want to see")},
    {13, QStringLiteral(
             "the Update, just click on View Update, and Morvick viewer will open that link")},
    {14,
     QStringLiteral("in Notepad or Wordpad, here you can edit or print the text, if you like.")},
    {15, QString()},
};

// Asks the accessibility interface and not the widget's own property, so a name that Qt derives by
// itself, such as a button's from its caption, is found as well. The interface is used unchecked,
// so the widget must be one that has one.
QString accessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// What a screen reader reads of a text box: its whole text.
QString accessibleText(QWidget* box) {
    // Text boxes offer their content through a separate text interface; a widget without it would
    // give null here. The range from 0 to characterCount() takes in the whole document, not just
    // the lines scrolled into view.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(box)->textInterface();
    return text->text(0, text->characterCount());
}

// The program with the help window opened from the main window, as the operator opens it.
struct Program : ProgramFixture {
    // The base fixture is complete before this body runs, so the windows can be opened here. The
    // main window has to be shown and remembered before the click, since opening help hides it and
    // later tests compare against this very object.
    Program() {
        show(kMain);
        main = loaded(kMain);
        control<QPushButton>(kMain, QStringLiteral("Command7"))->click();
    }
    // Looked up anew on each call and null once the window is no longer loaded. Tests use this to
    // see that a window is gone, and a pointer kept from an earlier call must not be used after
    // its window has been left.
    Form* help() const { return loaded(kHelp); }
    Form* about() const { return loaded(kAbout); }
    QPushButton* button(const QString& window, const QString& name) const {
        return control<QPushButton>(window, name);
    }
    QString subject() const { return control<QLineEdit>(kHelp, QStringLiteral("Text3"))->text(); }
    // Both windows call their text box Text1, so the window's name decides which one is meant.
    // Help is the default; a test of the about window must pass kAbout or it asks for the box of a
    // window that is no longer loaded.
    ui::LockedTextBox* body(const QString& window = kHelp) const {
        return control<ui::LockedTextBox>(window, QStringLiteral("Text1"));
    }
    // The text the box holds, as code reads it back.
    QString bodyText(const QString& window = kHelp) const { return body(window)->text(); }

    // A QPointer turns null if the form is destroyed, so a main window that was deleted and loaded
    // again cannot pass for the old one.
    QPointer<Form> main;
};

// Where a control stands and what it shows.
void addPlaces(const QList<std::tuple<const char*, const char*, QRect, const char*>>& rows) {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    for (const auto& [name, frame, place, caption] : rows) {
        QTest::newRow(name) << name << frame << place << caption;
    }
}

// The control of the row, if it stands visible at its place in its frame.
QWidget* placedControl(const Form* window) {
    QFETCH(QString, name);
    QFETCH(QString, frame);
    QFETCH(QRect, place);
    auto* control = window->findChild<QWidget*>(name);
    // The null test has to stand first, as the other conditions use the control. isVisible() also
    // needs every parent up to the window to be shown, so a control in a hidden frame fails here.
    if (control == nullptr || control->parentWidget()->objectName() != frame ||
        control->geometry() != place || !control->isVisible()) {
        qWarning() << name << "stands" << (control ? control->geometry() : QRect()) << "in"
                   << (control ? control->parentWidget()->objectName() : QString());
        return nullptr;
    }
    return control;
}

// Every line of the caption fits the control.
void verifyCaptionFits(QWidget* control, const QString& caption, int margin) {
    const QFontMetrics metrics = control->fontMetrics();
    const QStringList lines = caption.split(u'\n');
    for (const QString& line : lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= control->width() - margin, qPrintable(line));
    }
    QVERIFY(metrics.lineSpacing() * static_cast<int>(lines.size()) <= control->height());
}

// The addresses and numbers of a text are all made up: example domains and 555-01xx numbers.
void verifyNoRealContact(const QString& text) {
    static const QRegularExpression address(QStringLiteral("[\\w.-]+@[\\w.-]+|www\\.[\\w.-]+"));
    for (const auto& found : address.globalMatch(text)) {
        QVERIFY2(found.captured().endsWith(QStringLiteral(".example")),
                 qPrintable(found.captured()));
    }
    // Finds runs of seven or more characters made of digits, blanks and hyphens, with a digit at
    // both ends. 555-0123 has eight and is found. The list 10,30,60,120 is not, since each comma
    // ends a run. Two numbers with only blanks between them would be taken as one and fail, while
    // a line break keeps them apart.
    static const QRegularExpression telephone(QStringLiteral("\\d[\\d -]{5,}\\d"));
    static const QRegularExpression madeUp(QStringLiteral("^555-01\\d\\d$"));
    for (const auto& found : telephone.globalMatch(text)) {
        const QString number = found.captured();
        if (!number.contains(u',')) {
            QVERIFY2(madeUp.match(number).hasMatch(), qPrintable(number));
        }
    }
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the one of the same name. The pairs have to keep matching names, or the test runs
// without its rows and QFETCH finds nothing.
class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void helpAsLoaded();
    void helpControlsAtTheirPlaces_data();
    void helpControlsAtTheirPlaces();
    void subjectShowsItsTitleAndText_data();
    void subjectShowsItsTitleAndText();
    void subjectsInAnyOrder();
    void commandButtonsOnlyShowHelp();
    void enterPressesOnlyAFocusedButton();
    void leavingHelpShowsTheSameMainWindow_data();
    void leavingHelpShowsTheSameMainWindow();
    void aboutComesUpInFrontOfTheMainWindow();
    void aboutLeadsBackToAFreshHelp_data();
    void aboutLeadsBackToAFreshHelp();
    void aboutAsLoaded();
    void aboutControlsAtTheirPlaces_data();
    void aboutControlsAtTheirPlaces();
    void aboutLabelsNameTheMaker();
    void aboutText();
    void aboutTextIsLockedAndScrolls();
};

void TestHelp::helpAsLoaded() {
    Program program;
    Form* help = program.help();
    QCOMPARE(help->objectName(), kHelp);
    QCOMPARE(help->windowTitle(), QStringLiteral("Help in Morvick Viewer V3.0"));
    QCOMPARE(help->size(), platform::forms::twipsSize(5040, 5040));
    // Equal minimum and maximum sizes are what keep the window from being resized. The flags below
    // take away the minimise and maximise buttons and leave the close box.
    QCOMPARE(help->minimumSize(), help->maximumSize());
    QVERIFY(!(help->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(help->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(help->windowFlags() & Qt::WindowCloseButtonHint);
    // Icons have no useful comparison of their own, so both are rendered at the same size and
    // compared as images.
    QCOMPARE(help->windowIcon().pixmap(64).toImage(), ui::programIcon().pixmap(64).toImage());
    QCOMPARE(help->frameGeometry(), testsupport::centredFrame(help->size()));
    QVERIFY(!program.main->isVisible());

    // No button is the default one.
    QVERIFY(help->defaultButton() == nullptr);
    // A button that is autoDefault can become a dialog's default merely by taking the focus, so
    // both properties are checked on every button. The effect on the keyboard is tested in
    // enterPressesOnlyAFocusedButton.
    for (QPushButton* button : help->findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }

    auto* caption = help->findChild<QLineEdit*>(QStringLiteral("Text2"));
    QCOMPARE(caption->text(), QStringLiteral("Subject :"));
    QVERIFY(caption->isReadOnly());
    QCOMPARE(caption->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(caption->palette().color(QPalette::Text), QColor(Qt::black));
    auto* title = help->findChild<QLineEdit*>(QStringLiteral("Text3"));
    QCOMPARE(title->text(), QString());
    QVERIFY(title->isReadOnly());
    // The title box is empty until a subject is chosen and has no caption of its own, so a screen
    // reader depends on this name to say what the box is for.
    QCOMPARE(accessibleName(title), QStringLiteral("Chosen subject"));

    QPlainTextEdit* body = program.body();
    // The same text is read in two ways: bodyText() keeps the carriage return, and toPlainText()
    // has one line feed for the break.
    QCOMPARE(program.bodyText(), kLoadText);
    QCOMPARE(body->toPlainText(), QStringLiteral("Click on one of the subj. and a help text will "
                                                 "apper her.\n"));
    QVERIFY(body->isReadOnly());
    QCOMPARE(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(body->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(body->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!accessibleName(body).isEmpty());
}

// The frames overlap by a little: Frame1 ends at 1575 twips and Frame2 starts at 1560. Both are
// 5055 wide in a window of 5040, so their right edges lie 15 twips outside it, and Frame2's lower
// edge, at 1560 + 3495 = 5055, does too. These numbers belong together and should not be rounded
// one by one.
void TestHelp::helpControlsAtTheirPlaces_data() {
    addPlaces({
        {"Frame1", "help", twipsRect(0, 0, 5055, 1575), ""},
        {"Command1", "Frame1", twipsRect(120, 240, 1095, 375), "Main Menu"},
        {"Command2", "Frame1", twipsRect(120, 600, 1095, 375), "Config"},
        {"Command4", "Frame1", twipsRect(1320, 240, 1095, 375), "Scan Mode"},
        {"Command5", "Frame1", twipsRect(1320, 600, 1095, 375), "All Links"},
        {"Command6", "Frame1", twipsRect(1320, 960, 1095, 375), "Updates"},
        {"Command7", "Frame1", twipsRect(2520, 240, 1095, 375), "Link Menu"},
        {"Command8", "Frame1", twipsRect(2520, 600, 1095, 375), "Update Now"},
        {"Command11", "Frame1", twipsRect(3720, 600, 1215, 375), "About"},
        {"Command12", "Frame1", twipsRect(3720, 960, 1215, 375), "Back to Main"},
        {"Frame2", "help", twipsRect(0, 1560, 5055, 3495), ""},
        {"Text2", "Frame2", twipsRect(120, 240, 735, 285), "Subject :"},
        {"Text3", "Frame2", twipsRect(840, 240, 4095, 285), ""},
        {"Text1", "Frame2", twipsRect(120, 600, 4815, 2775), ""},
    });
}

void TestHelp::helpControlsAtTheirPlaces() {
    QFETCH(QString, caption);
    Program program;
    // Checks name, parent, place and visibility for every row. What follows adds the caption for
    // buttons and for the one text field that has one; frames and the other boxes have no more to
    // show.
    QWidget* control = placedControl(program.help());
    QVERIFY(control != nullptr);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(accessibleName(button), caption);
        verifyCaptionFits(button, caption, 6);
    } else if (auto* box = qobject_cast<QLineEdit*>(control); box && !caption.isEmpty()) {
        QCOMPARE(box->text(), caption);
        // The whole caption shows, from its first letter.
        QCOMPARE(box->cursorPosition(), 0);
        verifyCaptionFits(box, caption, 4);
    }
}

void TestHelp::subjectShowsItsTitleAndText_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    for (const Subject& subject : subjects()) {
        // The caption serves as the row's tag, so a failure names the subject as it reads on the
        // button. Captions must therefore stay different from one another.
        QTest::newRow(qPrintable(subject.caption))
            << subject.button << subject.caption << subject.title << subject.text;
    }
}

void TestHelp::subjectShowsItsTitleAndText() {
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Program program;
    QPushButton* subjectButton = program.button(kHelp, button);
    QCOMPARE(subjectButton->text(), caption);
    // After another subject, and pressed twice: each time exactly this subject.
    program
        .button(kHelp, button == QLatin1String("Command7") ? QStringLiteral("Command2")
                                                           : QStringLiteral("Command7"))
        ->click();
    for (int press = 1; press <= 2; ++press) {
        subjectButton->click();
        QCOMPARE(program.subject(), title);
        // The lengths are compared before the texts, so a run with one blank too many fails with
        // two numbers and not with two long texts that look alike.
        QCOMPARE(program.bodyText().size(), text.size());
        QCOMPARE(program.bodyText(), text);
        // What the box shows and what a screen reader reads are the same text, blanks and all.
        QCOMPARE(program.body()->toPlainText(), text);
        QCOMPARE(accessibleText(program.body()), text);
    }
    QVERIFY(program.system.messages.isEmpty());
}

void TestHelp::subjectsInAnyOrder() {
    Program program;
    const QList<Subject> all = subjects();
    // The indexes cover all seven subjects. Index 3 comes twice in a row, and 6, 0 and 1 come back
    // later after others, so both a repeated press and a return to an earlier subject are tried.
    for (const int index : {6, 0, 3, 3, 1, 5, 2, 4, 0, 6, 1}) {
        const Subject& subject = all[index];
        program.button(kHelp, subject.button)->click();
        QCOMPARE(program.subject(), subject.title);
        QCOMPARE(program.bodyText(), subject.text);
    }
}

void TestHelp::commandButtonsOnlyShowHelp() {
    Program program;
    // The link is stored with 3 and its file is then made again with 8, so a real check for
    // updates would have a difference to work on. Without it, an empty updates table at the end
    // would prove little.
    const QString path = program.store.makeFile(QStringLiteral("news.txt"), 3);
    program.store.addLink(QStringLiteral("News"), path, QStringLiteral("3"));
    program.store.makeFile(QStringLiteral("news.txt"), 8);
    // Reads the options from the store at each call. The copy taken before the clicks is compared
    // with a second reading after them, so any of these three values being written would show.
    const auto ops = [&] {
        return program.store.rows(QStringLiteral("ops"), {"SE", "pou", "bou"});
    };
    const auto options = ops();
    for (const char* name :
         {"Command8", "Command4", "Command2"}) {  // Update Now, Scan Mode, Config
        program.button(kHelp, QLatin1String(name))->click();
    }
    QCOMPARE(program.subject(), QStringLiteral("How to Config Morvick Viewer V3.0"));
    QVERIFY(program.store.rows(QStringLiteral("updates"), {"desc"}).empty());
    QCOMPARE(program.store.single(QStringLiteral("link"), QStringLiteral("dato")),
             QStringLiteral("3"));
    QVERIFY(program.loaded(kMain) == program.main);
    // A scan would minimise the main window, and a check or a changed option would leave its mark
    // in the store, a beep, a launch or a message. Each of these is ruled out separately, as one
    // could happen without the others.
    QVERIFY(!program.main->isVisible());
    QVERIFY(!program.main->isMinimized());
    QVERIFY(program.loaded(QStringLiteral("config")) == nullptr);
    QCOMPARE(ops(), options);
    QVERIFY(program.help()->isVisible());
    QCOMPARE(program.system.beeps, 0);
    QVERIFY(program.system.launches.isEmpty());
    QVERIFY(program.system.messages.isEmpty());
}

void TestHelp::enterPressesOnlyAFocusedButton() {
    Program program;
    Form* help = program.help();
    // Focus is only given within the active window, and activation arrives through the event loop.
    // Without this wait QApplication::focusWidget() could still be null when the keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(help));
    program.body()->setFocus();
    // Enter in the text box must neither press a button nor change the text, so both the window
    // and its load text are checked.
    QTest::keyClick(program.body(), Qt::Key_Return);
    QCOMPARE(program.help(), help);
    QCOMPARE(program.bodyText(), kLoadText);

    program.button(kHelp, QStringLiteral("Command1"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(program.subject(), QStringLiteral("How to use Main Menu"));

    program.button(kHelp, QStringLiteral("Command12"))->setFocus();
    // Key_Enter is the key on the number pad and Key_Return the main one; each is tried once on a
    // focused button. This press closes help, so the local pointer must not be used after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QVERIFY(program.help() == nullptr);
    QVERIFY(program.main->isVisible());
}

void TestHelp::leavingHelpShowsTheSameMainWindow_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Back to Main") << "Back to Main";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Escape") << "Escape";
}

void TestHelp::leavingHelpShowsTheSameMainWindow() {
    QFETCH(QString, way);
    Program program;
    // The tick goes to the main window while it is hidden behind help. The last check of this test
    // reads FirstCheckPending, so it covers the window's inner state as well as its identity.
    program.tick(kMain, QStringLiteral("Timer3"));
    program.button(kHelp, QStringLiteral("Command5"))->click();
    if (way == QLatin1String("close box")) {
        program.help()->close();
    } else if (way == QLatin1String("Escape")) {
        // The text box has the focus and receives the key itself, so this also shows that the box
        // does not keep Escape from reaching the window.
        program.body(kHelp)->setFocus();
        QTest::keyClick(program.body(kHelp), Qt::Key_Escape);
    } else {
        program.button(kHelp, QStringLiteral("Command12"))->click();
    }
    QVERIFY(program.help() == nullptr);
    // The main window stayed loaded: it comes back as it was, with no new load.
    QCOMPARE(program.loaded(kMain), program.main.data());
    QVERIFY(program.main->isVisible());
    QCOMPARE(static_cast<ui::MainWindow*>(program.main.data())->schedule.FirstCheckPending, 2);
}

void TestHelp::aboutComesUpInFrontOfTheMainWindow() {
    Program program;
    program.button(kHelp, QStringLiteral("Command6"))->click();
    program.button(kHelp, QStringLiteral("Command11"))->click();
    // Opening about unloads help and brings the main window back, in contrast to opening help,
    // which hides it. That is why about has to be shown to be in front.
    QVERIFY(program.help() == nullptr);
    QCOMPARE(program.loaded(kMain), program.main.data());
    QVERIFY(program.main->isVisible());
    Form* about = program.about();
    QVERIFY(about != nullptr && about->isVisible());
    // Activation is asynchronous, so the active window can only be asked for after this wait.
    QVERIFY(QTest::qWaitForWindowActive(about));
    QCOMPARE(QApplication::activeWindow(), about);
}

void TestHelp::aboutLeadsBackToAFreshHelp_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Back to Main") << "Back to Main";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Escape") << "Escape";
}

void TestHelp::aboutLeadsBackToAFreshHelp() {
    QFETCH(QString, way);
    Program program;
    // Held as a QPointer because the test has to see this form destroyed, which a plain pointer
    // could not tell.
    QPointer<Form> firstHelp = program.help();
    program.button(kHelp, QStringLiteral("Command7"))->click();
    program.button(kHelp, QStringLiteral("Command11"))->click();
    Form* about = program.about();
    if (way == QLatin1String("Back to Main")) {
        program.button(kAbout, QStringLiteral("Command1"))->click();
    } else if (way == QLatin1String("close box")) {
        about->close();
    } else if (way == QLatin1String("Escape")) {
        program.body(kAbout)->setFocus();
        QTest::keyClick(program.body(kAbout), Qt::Key_Escape);
    } else {
        program.body(kAbout)->setFocus();
        // The key goes to the window and not to the focused box, and about's default button,
        // Command1, answers it. Help has no default button, so the same key does nothing there.
        QTest::keyClick(about, Qt::Key_Return);
    }
    QVERIFY(program.about() == nullptr);
    Form* help = program.help();
    QVERIFY(help != nullptr && help->isVisible());
    // Closed forms are deleted later through the event loop. Pending deletions have to be carried
    // out first, or the old help could still exist here although it has already been replaced.
    ProgramFixture::flushDeletes();
    QVERIFY(firstHelp.isNull());
    // Loaded afresh: the subject is forgotten and the load text is back.
    QCOMPARE(program.subject(), QString());
    QCOMPARE(program.bodyText(), kLoadText);
    QCOMPARE(help->frameGeometry(), testsupport::centredFrame(help->size()));
    // Never the main window instead; it stays shown behind, as it was.
    QCOMPARE(program.loaded(kMain), program.main.data());
    QVERIFY(program.main->isVisible());
    QVERIFY(program.system.messages.isEmpty());

    // Leaves the second help window too, to show that the round trip through about has not changed
    // where help leads back to.
    program.button(kHelp, QStringLiteral("Command12"))->click();
    QVERIFY(program.help() == nullptr);
    QCOMPARE(program.loaded(kMain), program.main.data());
}

void TestHelp::aboutAsLoaded() {
    Program program;
    program.button(kHelp, QStringLiteral("Command11"))->click();
    Form* about = program.about();
    QCOMPARE(about->objectName(), kAbout);
    QCOMPARE(about->windowTitle(), QStringLiteral("About Morvick Viewer V3.0"));
    QCOMPARE(about->size(), platform::forms::twipsSize(6150, 4215));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(about->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(about->windowIcon().pixmap(64).toImage(), ui::programIcon().pixmap(64).toImage());
    QCOMPARE(about->frameGeometry(), testsupport::centredFrame(about->size()));
    QCOMPARE(about->defaultButton(), program.button(kAbout, QStringLiteral("Command1")));
    // Being default without autoDefault ties Enter to this one button, wherever the focus is.
    QVERIFY(!about->defaultButton()->autoDefault());
}

// Several places overlap on purpose of the layout: lbltxt(2) spans the full width from 960 to 1815
// and picIcon lies on it, while Command1 lies on both lbltxt(3) and lbltxt(0). lbltxt(3) starts at
// 120 and is 6135 wide, so it runs 120 twips past its frame. The text box starts at 2280 and ends
// at 4215, the window's full height.
void TestHelp::aboutControlsAtTheirPlaces_data() {
    addPlaces({
        {"Frame2", "about", twipsRect(0, 0, 6135, 2295), ""},
        {"Image1", "Frame2", twipsRect(120, 120, 5895, 510), ""},
        {"lbltxt(1)", "Frame2", twipsRect(0, 720, 6135, 195), ""},
        {"picIcon", "Frame2", twipsRect(240, 960, 855, 975), ""},
        {"lbltxt(2)", "Frame2", twipsRect(0, 960, 6135, 855), ""},
        {"lbltxt(3)", "Frame2", twipsRect(120, 1800, 6135, 195), ""},
        {"Command1", "Frame2", twipsRect(4920, 1800, 1095, 375), "Back to Main"},
        {"lbltxt(0)", "Frame2", twipsRect(0, 2040, 6135, 195), ""},
        {"Text1", "about", twipsRect(0, 2280, 6135, 1935), ""},
    });
}

void TestHelp::aboutControlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    Program program;
    program.button(kHelp, QStringLiteral("Command11"))->click();
    Form* about = program.about();
    QWidget* control = placedControl(about);
    QVERIFY(control != nullptr);
    // The picture and the button stand over the labels, which the frame shows through.
    const QObjectList order = control->parentWidget()->children();
    if (name == QLatin1String("picIcon") || name == QLatin1String("Command1")) {
        for (const QLabel* label :
             about->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lbltxt")))) {
            QVERIFY(order.indexOf(control) > order.indexOf(label));
        }
    }
    auto* label = qobject_cast<QLabel*>(control);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(accessibleName(button), caption);
        verifyCaptionFits(button, caption, 6);
    } else if (name.startsWith(QLatin1String("lbltxt"))) {
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QVERIFY(!label->autoFillBackground());
        QVERIFY(!label->text().isEmpty());
        // Its lines fit the part of the label inside the frame.
        const QRect shown = label->geometry().intersected(label->parentWidget()->contentsRect());
        // The rectangle is only where the text is laid out from; the result may be larger than it.
        // That is what makes contains() a real check: a line too wide or one line too many gives a
        // rectangle that sticks out.
        const QRect text = label->fontMetrics().boundingRect(shown, Qt::AlignHCenter | Qt::AlignTop,
                                                             label->text());
        QVERIFY2(shown.contains(text), qPrintable(label->text()));
    } else if (name == QLatin1String("Image1")) {
        // At 96 dots per inch, where 15 twips make a pixel, the label is 393 by 34 pixels, a
        // little wider than the picture's 390. The scaled contents fill that gap.
        QCOMPARE(label->pixmap().size(), QSize(390, 34));
        QCOMPARE(label->pixmap().toImage(), ui::bannerPicture().toImage());
        QVERIFY(label->hasScaledContents());
    } else if (name == QLatin1String("picIcon")) {
        QCOMPARE(label->pixmap().toImage(), ui::programIcon().pixmap(64).toImage());
        QVERIFY(label->hasScaledContents());
    }
}

void TestHelp::aboutLabelsNameTheMaker() {
    Program program;
    program.button(kHelp, QStringLiteral("Command11"))->click();
    const auto label = [&](int index) {
        return program.control<QLabel>(kAbout, QStringLiteral("lbltxt(%1)").arg(index))->text();
    };
    using namespace ui::credits;
    QVERIFY(label(0).contains(QLatin1String(kWeb)));
    QVERIFY(label(1).contains(QLatin1String(kYear)));
    QVERIFY(label(1).contains(QLatin1String(kMaker)));
    // Three line breaks make four lines, which have to fit the label's height of 855 twips; the
    // layout test measures that.
    QCOMPARE(label(2).count(u'\n'), 3);
    QVERIFY(label(2).contains(QLatin1String(kProgrammers)));
    QVERIFY(label(3).contains(QLatin1String(kEmail)));
    for (int index = 0; index < 4; ++index) {
        verifyNoRealContact(label(index));
    }
}

void TestHelp::aboutText() {
    Program program;
    program.button(kHelp, QStringLiteral("Command11"))->click();
    const QString text = program.bodyText(kAbout);
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Every line ends in a carriage return and a line feed, and no break stands alone.
    QCOMPARE(text.count(u'\r'), text.count(QStringLiteral("\r\n")));
    QCOMPARE(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting a text that ends in a break gives an empty last entry: "a\r\nb\r\n" becomes "a",
    // "b" and "". It has to go before lines.last() can mean the last written line.
    lines.removeLast();  // after the last line break
    for (auto it = kAboutLines.begin(); it != kAboutLines.end(); ++it) {
        QCOMPARE(lines.value(it.key() - 1), it.value());
    }
    QVERIFY(lines[8].endsWith(u' '));
    const QString why = lines[1] + u' ' + lines[2];
    QVERIFY(why.contains(QStringLiteral("Morvick")));
    QVERIFY(why.contains(QStringLiteral("bulletin-board")));
    QVERIFY(why.endsWith(u'.'));

    // From line 16 on: the beta testers, the maker's board and contact lines, a greeting.
    const QString rest = lines.mid(15).join(u'\n');
    using namespace ui::credits;
    for (const BetaTester& tester : kBetaTesters) {
        for (const char* detail :
             {tester.name, tester.board, tester.boardTelephone, tester.email}) {
            QVERIFY2(rest.contains(QLatin1String(detail)), detail);
        }
    }
    for (const char* detail : {kBoardName, kBoardTelephone, kVoiceTelephone, kEmail, kWeb}) {
        QVERIFY2(rest.contains(QLatin1String(detail)), detail);
    }
    QCOMPARE(lines.last(), QStringLiteral("Taskerel"));
    verifyNoRealContact(text);

    // The box shows the same lines.
    QCOMPARE(program.body(kAbout)->toPlainText(), lines.join(u'\n') + u'\n');
}

void TestHelp::aboutTextIsLockedAndScrolls() {
    Program program;
    program.button(kHelp, QStringLiteral("Command11"))->click();
    Form* about = program.about();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QPlainTextEdit* box = program.body(kAbout);
    const QString before = program.bodyText(kAbout);
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("typed"));
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(program.bodyText(kAbout), before);
    // Each break is two characters in the text as read back and one in the box, so the lengths
    // differ by the number of carriage returns.
    QCOMPARE(box->toPlainText().size(), before.size() - before.count(u'\r'));

    QScrollBar* scroll = box->verticalScrollBar();
    // Without something to scroll the Page Down check below could not succeed, so this shows first
    // that the text is longer than the box.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), 0);
    QTest::keyClick(box, Qt::Key_PageDown);
    QVERIFY(scroll->value() > 0);
    QVERIFY(program.about() == about);  // Enter's button was not pressed by the keys
}

// Supplies main() with its own QApplication. The moc file has to be included after it because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
