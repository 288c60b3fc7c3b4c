/*
 * Checks the settings window: its layout, how the three codes in the "ops" record select its
 * options, what "Save" writes back, and how the main window is left and loaded again around it.
 * The fixture puts texts into the record before the window is shown, since the window reads them
 * as it opens; the tests then click, press keys or act as a screen reader and compare the record
 * with what they expect. No test leans on another, as each body creates its own program. Tables in
 * the _data slots supply the cases.
 */
#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "support/HeldStore.h"
#include "support/ProgramFixture.h"
#include "support/ScreenReader.h"
#include "ui/Pictures.h"
#include "ui/main/MainWindow.h"

using platform::forms::Form;
using platform::forms::twipsRect;
using testsupport::ProgramFixture;

namespace {

const QString kConfig = QStringLiteral("config");
const QString kMain = QStringLiteral("main");
// The order of these fields is the order of the codes in each three-element list below: the
// interval (Option1 to 7), the pop-up (Option8 and 9) and the beep (Option10 and 11).
const QStringList kFields = {QStringLiteral("SE"), QStringLiteral("pou"), QStringLiteral("bou")};

// The program on a store whose options record holds the given texts.
struct Program : ProgramFixture {
    // The list must hold a text for each field, as it is indexed without a check of its length. To
    // be seen by the window, the texts have to be stored before it is shown.
    void storeOptions(const QStringList& codes) {
        for (qsizetype i = 0; i < kFields.size(); ++i) {
            store.setOption(kFields[i], codes[i]);
        }
    }
    QStringList storedOptions() {
        const std::vector<testsupport::Row> rows = store.rows(QStringLiteral("ops"), kFields);
        // Just the first record counts. When there is none, the list is empty, which differs from
        // a record whose fields are blank.
        return rows.empty() ? QStringList() : rows.front();
    }
    // The tests take a null result here as the sign that the settings window has been unloaded.
    Form* config() const { return loaded(kConfig); }
    QRadioButton* option(const QString& name) const { return control<QRadioButton>(kConfig, name); }
    QPushButton* button(const QString& name) const { return control<QPushButton>(kConfig, name); }
    // The names of the options that are selected, in order.
    QStringList selected() const {
        QStringList names;
        // Going through the numbers in order puts the names in the order of the groups, whatever
        // order they were clicked in. With one choice in each group the result has three names,
        // such as Option3, Option9 and Option10. The window must be loaded.
        for (int number = 1; number <= 11; ++number) {
            const QString name = QStringLiteral("Option%1").arg(number);
            if (option(name)->isChecked()) {
                names << name;
            }
        }
        return names;
    }
    // A click on the round mark, where a user clicks.
    void clickOption(const QString& name) const {
        // A real mouse event at 6 pixels from the left edge and half the height goes through the
        // button's own test of where it can be hit, which a call of click() would pass by.
        QRadioButton* target = option(name);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
    }
};

// Asks the accessibility interface and not the widget, so it gets the name a screen reader would
// be given, including one that Qt derives from the caption.
QString accessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void windowAsLoaded();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void storedCodesInAndWrittenOut_data();
    void storedCodesInAndWrittenOut();
    void aFieldThatCannotBeReadLeavesItsGroupAsDesigned();
    void leavingWritesNothing_data();
    void leavingWritesNothing();
    void keyboardChoosesAndSaves();
    void choicesByKeyboardAndReaderAreSaved_data();
    void choicesByKeyboardAndReaderAreSaved();
    void saveThatCannotWriteKeepsTheWindow_data();
    void saveThatCannotWriteKeepsTheWindow();
    void saveReturnsToAFreshMainThatUsesTheNewCodes();
    void actionsWaitForAHeldStoreWithTheWindowsPainting_data();
    void actionsWaitForAHeldStoreWithTheWindowsPainting();
};

void TestSettings::windowAsLoaded() {
    Program program;
    Form* config = program.show(kConfig);
    QCOMPARE(config->objectName(), kConfig);
    QCOMPARE(config->windowTitle(), QStringLiteral("Config Morvick Viewer V3.0"));
    // Grown below the designed controls for the button to the program's own options.
    QCOMPARE(config->size(), platform::forms::twipsSize(3135, 3270));
    // The window cannot be resized, which matters because its controls are set at fixed places.
    QCOMPARE(config->minimumSize(), config->maximumSize());
    QVERIFY(!(config->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(config->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(config->windowFlags() & Qt::WindowCloseButtonHint);

    // An icon of its own, not the program's.
    const QImage icon = config->windowIcon().pixmap(64).toImage();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.hasAlphaChannel());
    // Both icons are compared as images of the same requested size, since two different QIcon
    // objects may still hold the same picture.
    QVERIFY(icon != ui::programIcon().pixmap(64).toImage());

    QCOMPARE(config->frameGeometry(), testsupport::centredFrame(config->size()));

    // The record set's caption is kept where nothing shows it.
    auto* caption = config->findChild<QLabel*>(QStringLiteral("Data1"));
    QCOMPARE(caption->text(), QStringLiteral("Record: 1"));
    QVERIFY(!caption->isVisible());
    // Besides being hidden, the label lies wholly outside the window's area, so it would not
    // appear over the controls even if it were made visible.
    QVERIFY(!config->rect().intersects(caption->geometry()));

    QCOMPARE(config->defaultButton(), program.button(QStringLiteral("Command2")));
    // In a dialog an auto-default button takes over Enter when it receives the focus. With that
    // turned off for all the buttons, the default stays with Command2, "Back to Main".
    for (QPushButton* button : config->findChildren<QPushButton*>()) {
        QVERIFY(!button->autoDefault());
    }
    QVERIFY(program.system.messages.isEmpty());
}

void TestSettings::controlsAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    // The control's name serves both as the row's tag and as the text to search for, so a failing
    // row names its control in the test's output.
    const auto row = [](const char* name, const char* frame, QRect place, const char* caption) {
        QTest::newRow(name) << name << frame << place << caption;
    };
    // Places are given in twips relative to the parent named in the second column, and not to the
    // window. Frame1 is as wide as the window, 3135, and the other frames are nested inside it.
    row("Frame1", "config", twipsRect(0, 0, 3135, 2655), "");
    row("Label1", "Frame1", twipsRect(120, 240, 1215, 495), "Check Avery");
    row("Label2", "Frame1", twipsRect(1320, 240, 855, 495), "Pop-up on Updates");
    row("Label3", "Frame1", twipsRect(2160, 240, 855, 495), "Beep on Updates");
    row("Frame2", "Frame1", twipsRect(120, 720, 1215, 1815), "");
    row("Frame3", "Frame1", twipsRect(1320, 720, 855, 615), "");
    row("Frame4", "Frame1", twipsRect(2160, 720, 855, 615), "");
    row("Command1", "Frame1", twipsRect(1560, 1560, 1335, 375), "Save");
    row("Command2", "Frame1", twipsRect(1560, 2040, 1335, 375), "Back to Main");
    // This button belongs to the window itself, below Frame1. Frame1 ends at 2655, the button runs
    // from 2775 to 2775 + 375 = 3150, and the window is 3270 high.
    row("more_button", "config", twipsRect(1560, 2775, 1335, 375), "More options…");
    // The seven interval options follow each other in steps of 240 twips and are 195 high, which
    // leaves 45 between them. The last ends at 1560 + 195 = 1755, inside the frame's height of
    // 1815.
    row("Option1", "Frame2", twipsRect(120, 120, 855, 195), "10 Min.");
    row("Option2", "Frame2", twipsRect(120, 360, 855, 195), "30 Min.");
    row("Option3", "Frame2", twipsRect(120, 600, 855, 195), "1 Hour");
    row("Option4", "Frame2", twipsRect(120, 840, 855, 195), "2 Hour");
    row("Option5", "Frame2", twipsRect(120, 1080, 855, 195), "4 Hour");
    row("Option6", "Frame2", twipsRect(120, 1320, 975, 195), "12 Hour");
    row("Option7", "Frame2", twipsRect(120, 1560, 975, 195), "24 Hour");
    row("Option8", "Frame3", twipsRect(120, 120, 615, 195), "Yes");
    row("Option9", "Frame3", twipsRect(120, 360, 615, 195), "No");
    row("Option10", "Frame4", twipsRect(120, 120, 615, 195), "Yes");
    row("Option11", "Frame4", twipsRect(120, 360, 615, 195), "No");
}

void TestSettings::controlsAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, frame);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    Program program;
    Form* config = program.show(kConfig);
    auto* control = config->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // The parent is checked before the place because geometry() is relative to it: the same
    // numbers under another parent would be another spot in the window.
    QCOMPARE(control->parentWidget()->objectName(), frame);
    QCOMPARE(control->geometry(), place);
    QVERIFY(control->isVisible());
    const QFontMetrics metrics = control->fontMetrics();

    // The kind of the control decides what is measured. One that is none of the three kinds, as a
    // plain frame is, has its parent, place and visibility checked and nothing more.
    if (auto* option = qobject_cast<QRadioButton*>(control)) {
        QCOMPARE(option->text(), caption);
        QCOMPARE(accessibleName(option), caption);
        // The mark, its gap and the whole caption stand inside the button.
        const QStyle* style = option->style();
        // The style is asked for the width of the mark and the gap after it, because both change
        // with the style. What is left of the button's width must hold the caption.
        const int mark = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option) +
                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
        QVERIFY2(mark + metrics.horizontalAdvance(caption) <= option->width(), qPrintable(name));
        QVERIFY(metrics.height() <= option->height());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(accessibleName(button), caption);
        // Eight pixels are kept free beside the caption, so that it does not run into the button's
        // border.
        QVERIFY(metrics.horizontalAdvance(caption) < button->width() - 8);
    } else if (auto* heading = qobject_cast<QLabel*>(control)) {
        QCOMPARE(heading->text(), caption);
        QCOMPARE(accessibleName(heading), caption);
        QCOMPARE(heading->frameShape(), QFrame::Box);
        QCOMPARE(heading->frameShadow(), QFrame::Plain);
        QCOMPARE(heading->alignment(), Qt::AlignCenter);
        // Wrapped as the caption needs, inside the heading's border.
        const QRect inside = heading->contentsRect();
        // The text is laid out with the flags for centring and wrapping inside the label's
        // contents, giving the area the wrapped lines need. If they need more height than there
        // is, the area sticks out of the label and the check fails.
        const QRect text =
            metrics.boundingRect(inside, Qt::AlignCenter | Qt::TextWordWrap, caption);
        QVERIFY2(inside.contains(text), qPrintable(name));
        // Wrapping breaks between words and not inside them, so a single word wider than the label
        // would be cut off. Each word is therefore measured on its own as well.
        for (const QString& word : caption.split(u' ')) {
            QVERIFY(metrics.horizontalAdvance(word) <= inside.width());
        }
    }
}

// The rows fix two rules. A code selects an option if it is 1 to 7 for the interval, or 1 or 2 for
// the other two groups; otherwise the group stays as designed, at Option6, Option8 or Option10.
// "Save" writes the number that was read for a group that was not clicked, and the code of the
// option for one that was.
void TestSettings::storedCodesInAndWrittenOut_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("written");
    const QStringList none;
    QTest::newRow("codes in range")
        << QStringList{"3", "2", "1"} << none << QStringList{"Option3", "Option9", "Option10"}
        << QStringList{"3", "2", "1"};
    QTest::newRow("the design's codes")
        << QStringList{"6", "1", "1"} << none << QStringList{"Option6", "Option8", "Option10"}
        << QStringList{"6", "1", "1"};
    QTest::newRow("lowest codes") << QStringList{"1", "1", "2"} << none
                                  << QStringList{"Option1", "Option8", "Option11"}
                                  << QStringList{"1", "1", "2"};
    QTest::newRow("highest codes")
        << QStringList{"7", "2", "2"} << none << QStringList{"Option7", "Option9", "Option11"}
        << QStringList{"7", "2", "2"};
    // What is shown and what is written part here: no option stands for 0, so Option6 is selected
    // as designed, yet the 0 goes back into the record and not a 6.
    QTest::newRow("interval 0") << QStringList{"0", "2", "2"} << none
                                << QStringList{"Option6", "Option9", "Option11"}
                                << QStringList{"0", "2", "2"};
    // An empty text is read as the number 0, so it comes back as "0" and not as an empty text.
    // This is one of the cases in which a save without clicks changes the record.
    QTest::newRow("interval empty")
        << QStringList{"", "2", "1"} << none << QStringList{"Option6", "Option9", "Option10"}
        << QStringList{"0", "2", "1"};
    // One past the highest code is not pulled back to 7: the group keeps its designed option and
    // the 8 survives the save.
    QTest::newRow("interval 8") << QStringList{"8", "1", "2"} << none
                                << QStringList{"Option6", "Option8", "Option11"}
                                << QStringList{"8", "1", "2"};
    QTest::newRow("interval 123") << QStringList{"123", "2", "2"} << none
                                  << QStringList{"Option6", "Option9", "Option11"}
                                  << QStringList{"123", "2", "2"};
    QTest::newRow("a blank before the code")
        << QStringList{" 3", "2", "2"} << none << QStringList{"Option3", "Option9", "Option11"}
        << QStringList{"3", "2", "2"};
    // Reading takes the number at the start and stops at the first character that cannot belong to
    // it, so "3x" is 3 and is written back without the letter.
    QTest::newRow("a letter after the code")
        << QStringList{"3x", "2", "2"} << none << QStringList{"Option3", "Option9", "Option11"}
        << QStringList{"3", "2", "2"};
    // With no number at the start the result is 0, even though a digit follows later in the text.
    QTest::newRow("letters before the code")
        << QStringList{"x3", "2", "2"} << none << QStringList{"Option6", "Option9", "Option11"}
        << QStringList{"0", "2", "2"};
    // The number is not rounded to fit an option: 2.5 matches neither Option2 nor Option3 and is
    // written back as it is. "1.0" equals 1, so it selects Option8 and is written in its shortest
    // form.
    QTest::newRow("a fraction") << QStringList{"2.5", "1.0", "2"} << none
                                << QStringList{"Option6", "Option8", "Option11"}
                                << QStringList{"2.5", "1", "2"};
    // The minus sign is part of the number, so -3 matches no option and is kept. The plus sign
    // changes nothing, so "+2" selects Option9 and is written as 2.
    QTest::newRow("a sign") << QStringList{"-3", "+2", "2"} << none
                            << QStringList{"Option6", "Option9", "Option11"}
                            << QStringList{"-3", "2", "2"};
    // Too large for the program to hold: written as the largest number it holds, in digits.
    const QString largest = QStringLiteral("17976931348623157") + QString(292, u'0');
    // The largest double is about 1.7976931348623157 times ten to the 308th, a number of 309
    // digits: the 17 written out above and 292 zeros. Four hundred nines lie beyond it, so they
    // are held at that number and written in full, without an exponent.
    QTest::newRow("an interval of 400 digits")
        << QStringList{QString(400, u'9'), "1", "2"} << none
        << QStringList{"Option6", "Option8", "Option11"} << QStringList{largest, "1", "2"};
    QTest::newRow("a negative interval of 400 digits")
        << QStringList{u'-' + QString(400, u'9'), "2", "1"} << none
        << QStringList{"Option6", "Option9", "Option10"} << QStringList{u'-' + largest, "2", "1"};
    // Four hundred ones are a huge number and not the code 1, so Option8 is there by design. In
    // the third text reading stops at the "x"; the 398 digits before it still exceed 309, so the
    // largest number is written here too, and the 1 at the end plays no part.
    QTest::newRow("yes/no codes of 400 digits")
        << QStringList{"3", QString(400, u'1'), QString(398, u'7') + "x1"} << none
        << QStringList{"Option3", "Option8", "Option10"} << QStringList{"3", largest, largest};
    // The 4 is a valid interval, while 5 and 0 are no codes for the other two groups. Those show
    // their designed options and keep their numbers in the record.
    QTest::newRow("yes/no codes out of range")
        << QStringList{"4", "5", "0"} << none << QStringList{"Option4", "Option8", "Option10"}
        << QStringList{"4", "5", "0"};
    QTest::newRow("yes/no codes empty")
        << QStringList{"2", "", ""} << none << QStringList{"Option2", "Option8", "Option10"}
        << QStringList{"2", "0", "0"};
    QTest::newRow("blanks and letters in yes/no codes")
        << QStringList{"5", " 2", "2 no"} << none << QStringList{"Option5", "Option9", "Option11"}
        << QStringList{"5", "2", "2"};
    QTest::newRow("a click in each group")
        << QStringList{"3", "2", "1"} << QStringList{"Option7", "Option8", "Option11"}
        << QStringList{"Option7", "Option8", "Option11"} << QStringList{"7", "1", "2"};
    // Clicks in the groups are mixed on purpose: Option5 replaces Option1 and Option11 replaces
    // Option10 without either group disturbing the other. The pop-up is not clicked and keeps its
    // 2.
    QTest::newRow("the last click of a group counts")
        << QStringList{"3", "2", "1"} << QStringList{"Option1", "Option10", "Option5", "Option11"}
        << QStringList{"Option5", "Option9", "Option11"} << QStringList{"5", "2", "2"};
    // Saving a click in one group must not tidy up the others: the interval shows Option6, but its
    // 0 is written back unchanged.
    QTest::newRow("a click in one group only")
        << QStringList{"0", "1", "2"} << QStringList{"Option9"}
        << QStringList{"Option6", "Option9", "Option11"} << QStringList{"0", "2", "2"};
    // The clicked options are already selected, so these clicks change no mark. They must still
    // count as choices: 6, 1 and 1 replace the 9, 5 and 5 that were read. Code that reacted just
    // to a change of the mark would miss them.
    QTest::newRow("clicks on the options shown as designed")
        << QStringList{"9", "5", "5"} << QStringList{"Option6", "Option8", "Option10"}
        << QStringList{"Option6", "Option8", "Option10"} << QStringList{"6", "1", "1"};
}

void TestSettings::storedCodesInAndWrittenOut() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, written);
    Program program;
    program.storeOptions(stored);
    program.show(kConfig);
    // The clicks come after the window has read the record, so they override what was stored and
    // not the reverse.
    for (const QString& name : clicks) {
        program.clickOption(name);
    }
    QCOMPARE(program.selected(), selected);
    QCOMPARE(program.storedOptions(), stored);  // nothing is written before "Save"

    program.button(QStringLiteral("Command1"))->click();
    QCOMPARE(program.storedOptions(), written);
    QVERIFY(program.system.messages.isEmpty());
    // After a save that worked the settings window is unloaded and the main window is on screen.
    // Both have happened by the time click() returns, so no waiting is needed.
    QVERIFY(program.config() == nullptr);
    QVERIFY(program.loaded(kMain)->isVisible());
}

void TestSettings::aFieldThatCannotBeReadLeavesItsGroupAsDesigned() {
    Program program;
    // The pop-up code is 2, which would select Option9. Option8 below therefore shows the design
    // and not the record.
    program.storeOptions({"3", "2", "2"});
    // The column goes after the texts are stored and before the window is shown, so the read of
    // this one field fails while the fields before and after it can still be read.
    program.store.exec(QStringLiteral("ops"), QStringLiteral("ALTER TABLE ops DROP COLUMN pou"));
    program.show(kConfig);
    // Each step of the read runs on after the one that failed.
    QCOMPARE(program.selected(), (QStringList{"Option3", "Option8", "Option11"}));
    QCOMPARE(program.config()->findChild<QLabel*>(QStringLiteral("Data1"))->text(),
             QStringLiteral("Record: 1"));
    QVERIFY(program.system.messages.isEmpty());
}

void TestSettings::leavingWritesNothing_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Back to Main") << "Back to Main";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Enter") << "Enter";
}

// Starts from the main window, as the operator does, so that the test also covers what happens to
// the old main window when the settings are opened.
void TestSettings::leavingWritesNothing() {
    QFETCH(QString, way);
    Program program;
    program.storeOptions({"3", "2", "1"});
    program.show(kMain);
    // The QPointer turns null when the window is destroyed, which a plain pointer could not tell.
    QPointer<Form> before = program.loaded(kMain);
    program.control<QPushButton>(kMain, QStringLiteral("Command9"))->click();
    QVERIFY(program.loaded(kMain) == nullptr);
    // In each group the click differs from the stored code: 1 against 3, 1 against 2 and 2 against
    // 1. If any of them were written, the comparison below would show it.
    for (const char* name : {"Option1", "Option8", "Option11"}) {
        program.clickOption(QLatin1String(name));
    }

    Form* config = program.config();
    if (way == QLatin1String("Back to Main")) {
        program.button(QStringLiteral("Command2"))->click();
    } else if (way == QLatin1String("close box")) {
        config->close();
    } else {
        // The focus is put on an option and not on a button, so Enter goes to the default button,
        // "Back to Main".
        program.option(QStringLiteral("Option11"))->setFocus();
        QTest::keyClick(config, Qt::Key_Return);
    }
    QCOMPARE(program.storedOptions(), (QStringList{"3", "2", "1"}));
    QVERIFY(program.config() == nullptr);
    // Unloaded windows are deleted later, through the event loop. Those deletions have to be
    // carried out first, or the old main window could still exist at the next check.
    ProgramFixture::flushDeletes();
    QVERIFY(before.isNull());
    QVERIFY(program.loaded(kMain)->isVisible());
}

void TestSettings::keyboardChoosesAndSaves() {
    Program program;
    program.storeOptions({"6", "1", "1"});
    Form* config = program.show(kConfig);
    // Focus is checked and moved below, and both need an active window to work as they do for a
    // user.
    QVERIFY(QTest::qWaitForWindowActive(config));
    // An arrow key moves the choice within its group as a click does.
    program.option(QStringLiteral("Option6"))->setFocus();
    // Down from Option6 both moves the focus to Option7 and selects it, so no further key is
    // needed to make the choice.
    QTest::keyClick(program.option(QStringLiteral("Option6")), Qt::Key_Down);
    QVERIFY(program.option(QStringLiteral("Option7"))->hasFocus());
    program.option(QStringLiteral("Option8"))->setFocus();
    QTest::keyClick(program.option(QStringLiteral("Option8")), Qt::Key_Down);
    QCOMPARE(program.selected(), (QStringList{"Option7", "Option9", "Option10"}));

    // Enter presses the button that has the focus.
    program.button(QStringLiteral("Command1"))->setFocus();
    QTest::keyClick(config, Qt::Key_Return);
    // The beep was not touched, so its 1 is kept; the other two codes come from the options
    // reached with the arrow keys.
    QCOMPARE(program.storedOptions(), (QStringList{"7", "2", "1"}));
    QVERIFY(program.config() == nullptr);
}

void TestSettings::choicesByKeyboardAndReaderAreSaved_data() {
    // Steps from the opening: a key to the focused control, or a screen reader's toggle of an
    // option ("toggle Option7").
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focused");  // after the steps
    QTest::addColumn<QStringList>("written");
    // All rows start from the codes 3, 2 and 1, so the focus is on Option3 at the opening and one
    // Down leads to Option4, which is code 4.
    QTest::newRow("the window opens on the chosen interval; Down chooses the next")
        << QStringList{"Down"} << "Option4" << QStringList{"4", "2", "1"};
    // Tab does not stop at each option but goes to the selected one of the next group, Option9. Up
    // from there selects Option8, so the pop-up code turns from 2 to 1.
    QTest::newRow("Tab enters the next group at its choice; Up chooses in it")
        << QStringList{"Tab", "Up"} << "Option8" << QStringList{"3", "1", "1"};
    // Two Tabs lead by way of Option9 to Option10 and two Backtabs return to Option3. Up then
    // selects Option2, which shows that the group was entered at its choice and not at its first
    // or last option.
    QTest::newRow("Shift+Tab comes back to the interval's choice")
        << QStringList{"Tab", "Tab", "Backtab", "Backtab", "Up"} << "Option2"
        << QStringList{"2", "2", "1"};
    // No focus is expected in these rows, so the check of it is left out: a screen reader can
    // change an option without the focus being there.
    QTest::newRow("a screen reader's toggle of an interval")
        << QStringList{"toggle Option7"} << "" << QStringList{"7", "2", "1"};
    QTest::newRow("a screen reader's toggle of a beep option")
        << QStringList{"toggle Option11"} << "" << QStringList{"3", "2", "2"};
}

void TestSettings::choicesByKeyboardAndReaderAreSaved() {
    QFETCH(QStringList, steps);
    QFETCH(QString, focused);
    QFETCH(QStringList, written);
    Program program;
    program.storeOptions({"3", "2", "1"});
    Form* config = program.show(kConfig);
    QVERIFY(QTest::qWaitForWindowActive(config));
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("toggle "))) {
            // "toggle " has seven characters, so mid(7) leaves the name of the option.
            testsupport::readerToggles(program.option(step.mid(7)));
            continue;
        }
        // Any step that is not Down, Up or Tab is sent as Backtab, so a new kind of key in the
        // table needs its own case here.
        const Qt::Key key = step == QLatin1String("Down")  ? Qt::Key_Down
                            : step == QLatin1String("Up")  ? Qt::Key_Up
                            : step == QLatin1String("Tab") ? Qt::Key_Tab
                                                           : Qt::Key_Backtab;
        QVERIFY(QApplication::focusWidget() != nullptr);
        // The key goes to whatever has the focus at that moment, so each step carries on from
        // where the last one left it.
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    if (!focused.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), program.option(focused));
    }
    program.button(QStringLiteral("Command1"))->click();
    QCOMPARE(program.storedOptions(), written);
}

void TestSettings::saveThatCannotWriteKeepsTheWindow_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("record deleted while open") << "deleted";
    QTest::newRow("no record at all") << "no record";
    QTest::newRow("store read-only") << "read-only";
}

void TestSettings::saveThatCannotWriteKeepsTheWindow() {
    QFETCH(QString, trouble);
    Program program;
    program.storeOptions({"3", "2", "1"});
    const QString deleteAll = QStringLiteral("DELETE FROM ops");
    // The time of the trouble matters. With no record at all the window finds nothing to read; in
    // the other two cases it has read the codes, and the store is changed behind it.
    if (trouble == QLatin1String("no record")) {
        program.store.exec(QStringLiteral("ops"), deleteAll);
    }
    Form* config = program.show(kConfig);
    if (trouble == QLatin1String("deleted")) {
        program.store.exec(QStringLiteral("ops"), deleteAll);
    } else if (trouble == QLatin1String("read-only")) {
        // With query_only on, SQLite refuses writes on this connection and still allows reads, so
        // the record can be compared afterwards while "Save" fails.
        program.store.db().exec(QStringLiteral("PRAGMA query_only = ON"));
    }
    // Taken after the trouble was made, so it is an empty list in the two cases without a record
    // and the codes 3, 2 and 1 for the read-only store.
    const QStringList before = program.storedOptions();
    program.clickOption(QStringLiteral("Option1"));
    program.clickOption(QStringLiteral("Option11"));
    // Kept to show that the failed save leaves the choices as they were made, so that the user can
    // try again without making them anew.
    const QStringList chosen = program.selected();

    program.button(QStringLiteral("Command1"))->click();
    QCOMPARE(program.system.messages.size(), 1);
    const auto& message = program.system.messages.front();
    QCOMPARE(message.code, 48);
    QCOMPARE(message.title, QStringLiteral("Config Morvick Viewer V3.0"));
    QVERIFY2(message.prompt.startsWith(QStringLiteral("The options could not be saved")),
             qPrintable(message.prompt));
    QVERIFY(program.config() == config);
    QVERIFY(config->isVisible());
    QCOMPARE(program.selected(), chosen);
    QCOMPARE(program.storedOptions(), before);
    // The main window must not be loaded before the save has succeeded, or the user would lose the
    // settings window with the choices in it.
    QVERIFY(program.loaded(kMain) == nullptr);

    if (trouble == QLatin1String("read-only")) {
        // Once the store can be written again, "Save" writes what is chosen.
        program.store.db().exec(QStringLiteral("PRAGMA query_only = OFF"));
        program.button(QStringLiteral("Command1"))->click();
        // Option1 and Option11 give the codes 1 and 2; the pop-up keeps the 2 it was read with.
        QCOMPARE(program.storedOptions(), (QStringList{"1", "2", "2"}));
    } else {
        // Without a record there is nothing that "Save" could update, so the way out is "Back to
        // Main", and it must not create a record.
        program.button(QStringLiteral("Command2"))->click();
        QCOMPARE(program.storedOptions(), before);
    }
    QVERIFY(program.config() == nullptr);
    QVERIFY(program.loaded(kMain)->isVisible());
    // Still the one box from the failed save: neither the later save nor going back has added
    // another.
    QCOMPARE(program.system.messages.size(), 1);
}

void TestSettings::saveReturnsToAFreshMainThatUsesTheNewCodes() {
    Program program;
    program.storeOptions({"6", "2", "2"});
    const QString path = program.store.makeFile(QStringLiteral("news.txt"), 5);
    // The link is added with the 5 that the file was made with, so the first pass finds no
    // difference and records no update. The counts below rest on that.
    program.store.addLink(QStringLiteral("News"), path, QStringLiteral("5"));
    program.system.time = QStringLiteral("09:50:00");
    program.show(kMain);
    program.tick(kMain, QStringLiteral("Timer3"));  // the first pass, at no time of the interval
    program.control<QPushButton>(kMain, QStringLiteral("Command9"))->click();
    QVERIFY(program.loaded(kMain) == nullptr);

    program.clickOption(QStringLiteral("Option1"));   // every 10 minutes
    program.clickOption(QStringLiteral("Option10"));  // beep on updates
    // The file changes while no main window is loaded, so it is left to the first pass of the
    // fresh one to find it.
    program.store.makeFile(QStringLiteral("news.txt"), 9);
    program.button(QStringLiteral("Command1"))->click();
    QCOMPARE(program.storedOptions(), (QStringList{"1", "2", "1"}));

    // The cast gives access to the schedule, which the plain Form does not offer. It relies on the
    // window loaded under this name being a MainWindow.
    auto* main = static_cast<ui::MainWindow*>(program.loaded(kMain));
    QVERIFY(main != nullptr && main->isVisible());
    QCOMPARE(main->schedule.FirstCheckPending, 1);
    QCOMPARE(program.control<QLabel>(kMain, QStringLiteral("lb_text"))->text(),
             QStringLiteral("Loading data"));
    // No pass has run in the fresh window yet, so the beep can come just from the tick that
    // follows.
    QCOMPARE(program.system.beeps, 0);
    program.tick(kMain, QStringLiteral("Timer3"));  // the first pass of the fresh load
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QVERIFY(program.system.beeps > 0);

    // 09:50:00 is a time of the new interval: a pass on each tick that falls on it.
    program.store.makeFile(QStringLiteral("news.txt"), 12);
    program.tick(kMain, QStringLiteral("Timer3"));
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 2u);
    // Five minutes past a time of the ten-minute interval, a tick must not start a pass. The file
    // has changed again, so the count would go to 3 if it did.
    program.system.time = QStringLiteral("09:55:00");
    program.store.makeFile(QStringLiteral("news.txt"), 2);
    program.tick(kMain, QStringLiteral("Timer3"));
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}).size(), 2u);
}

void TestSettings::actionsWaitForAHeldStoreWithTheWindowsPainting_data() {
    QTest::addColumn<QString>("action");  // the main window's "Config", "Save" or "Back to Main"
    QTest::addColumn<bool>("letGo");      // or else held past the store's wait
    QTest::addColumn<QString>("box");     // how the box begins, or none
    QTest::addColumn<QString>("shown");   // the window shown after it
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("stored");
    const QStringList asStored = {"Option3", "Option9", "Option10"};
    const QStringList asDesigned = {"Option6", "Option8", "Option10"};
    const QStringList before = {"3", "2", "1"};
    // The expected options are those of the codes 3, 2 and 1 when the read succeeds. When the
    // store is held too long they are the designed ones, and the record itself is unchanged in
    // both rows.
    QTest::newRow("first read, let go") << "Config" << true << "" << kConfig << asStored << before;
    QTest::newRow("first read, held past the wait")
        << "Config" << false << "The store could not be read" << kConfig << asDesigned << before;
    // The list of selected options is not looked at where the main window is the one shown, since
    // the settings window is unloaded by then.
    QTest::newRow("Save, let go") << "Save" << true << "" << kMain << QStringList()
                                  << QStringList{"1", "2", "1"};
    // Option1 is the choice that was clicked; Option9 and Option10 come from the stored codes. All
    // three must survive the failed save.
    QTest::newRow("Save, held past the wait")
        << "Save" << false << "The options could not be saved" << kConfig
        << QStringList{"Option1", "Option9", "Option10"} << before;
    // The main window, loaded afresh, reads the store before it shows.
    QTest::newRow("Back to Main, let go")
        << "Back to Main" << true << "" << kMain << QStringList() << before;
    QTest::newRow("Back to Main, held past the wait")
        << "Back to Main" << false << "The store could not be read" << kMain << QStringList()
        << before;
}

void TestSettings::actionsWaitForAHeldStoreWithTheWindowsPainting() {
    QFETCH(QString, action);
    QFETCH(bool, letGo);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, stored);
    Program program;
    program.storeOptions({"3", "2", "1"});
    program.show(kMain);
    QPushButton* pressed = program.control<QPushButton>(kMain, QStringLiteral("Command9"));
    // For "Save" and "Back to Main" the settings window is opened while the store is free, and
    // Option1 is clicked so that there is a change to write or to drop. The store is held only for
    // the press of the button under test.
    if (action != QLatin1String("Config")) {
        pressed->click();
        program.clickOption(QStringLiteral("Option1"));
        pressed = program.button(
            QLatin1String(action == QLatin1String("Save") ? "Command1" : "Command2"));
    }
    // Another window stays on screen: neither the settings window nor the main window shows
    // before it has read.
    const int paints = testsupport::paintsWhileClickedOnAHeldStore(pressed, program.store, letGo);
    // The number of paints shows that the windows went on being redrawn during the wait. The
    // number is passed as the message so that a failure tells how many there were.
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    QStringList boxes;
    for (const auto& message : std::as_const(program.system.messages)) {
        boxes << message.prompt.left(box.size());
    }
    // Boxes are compared as a list of beginnings, which checks their wording and their number at
    // once: an unexpected box fails the rows that expect none.
    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QVERIFY(program.loaded(shown) != nullptr && program.loaded(shown)->isVisible());
    // Reading the options needs the settings window to be loaded, so it is done just for the rows
    // that end there.
    if (shown == kConfig) {
        QCOMPARE(program.selected(), selected);
    }
    QCOMPARE(program.storedOptions(), stored);
}

// Supplies main() with the application object the windows need and runs the declared slots. The
// .moc include after it brings in the code that moc makes for the class above.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
