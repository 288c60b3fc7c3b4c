#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "support/ProgramFixture.h"

using testsupport::ProgramFixture;

namespace {

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// What a screen reader says of where a control stands: the names of the groups around it, down
// to its own, as "Pop-up on Updates > Yes".
QString readPath(QWidget* control) {
    QStringList names;
    for (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
         face != nullptr && face->object() != control->window(); face = face->parent()) {
        if (const QString name = face->text(QAccessible::Name); !name.isEmpty()) {
            names.prepend(name);
        }
    }
    return names.join(QStringLiteral(" > "));
}

QString where(const QWidget* control) {
    return control->window()->objectName() + u'/' + control->objectName();
}

// The controls of a window that a screen reader or the keyboard meets, as they stand now.
QList<QWidget*> shownControls(QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A spin box's own line edit is part of it: the spin box takes the focus and the name.
        const bool ownPart = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr;
        const bool control =
            !ownPart &&
            (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
             qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
             qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget));
        if (control && widget->isVisible() && !widget->window()->isHidden() &&
            widget->window() == &window) {
            controls << widget;
        }
    }
    return controls;
}

}  // namespace

// Every window read as a screen reader reads it, and walked with the Tab key.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void tabFollowsTheLayout_data();
    void tabFollowsTheLayout();
    void driveListIsNamedForWhatItHolds();
};

namespace {

void addWindowRows() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("picker");  // the Link Menu's other page
    for (const char* name : {"main", "all_link", "updates", "L_Menu", "config", "help", "about",
                             "more_options", "link_health"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    QTest::newRow("L_Menu, picker page") << QStringLiteral("L_Menu") << true;
}

QWidget* showWindow(ProgramFixture& program, const QString& name, bool picker) {
    program.store.addLink(QStringLiteral("News"),
                          program.store.makeFile(QStringLiteral("n.txt"), 2), QStringLiteral("2"));
    platform::forms::Form* window = program.show(name);
    if (picker) {
        program.control<QPushButton>(name, QStringLiteral("Command6"))->click();
    }
    return window;
}

}  // namespace

void TestAccessibility::everyControlIsNamed_data() {
    addWindowRows();
}

void TestAccessibility::everyControlIsNamed() {
    QFETCH(QString, window);
    QFETCH(bool, picker);
    ProgramFixture program;
    QWidget* form = showWindow(program, window, picker);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), form->windowTitle());

    const QList<QWidget*> controls = shownControls(*form);
    QVERIFY(!controls.isEmpty());
    for (QWidget* control : controls) {
        const QString name = accessibleName(control);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(where(control)));
        if (auto* button = qobject_cast<QAbstractButton*>(control);
            button && !button->text().isEmpty()) {
            QCOMPARE(name, button->text());
            // A button that works can be pressed, an option chosen, by whatever reads it out.
            QAccessibleActionInterface* actions =
                QAccessible::queryAccessibleInterface(button)->actionInterface();
            const QString action = button->isCheckable()
                                       ? QAccessibleActionInterface::toggleAction()
                                       : QAccessibleActionInterface::pressAction();
            QVERIFY2(!button->isEnabled() ||
                         (actions != nullptr && actions->actionNames().contains(action)),
                     qPrintable(where(control)));
        }
    }
    // A text box is named by the caption of the label beside it.
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr && label->isVisible()) {
            QCOMPARE(accessibleName(label->buddy()), label->text());
        }
    }
    // A label is heard as it shows, whatever it shows.
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            QCOMPARE(accessibleName(label), label->text());
        }
    }
    // No two controls are heard alike where they stand.
    QHash<QString, QString> heard;
    for (QWidget* control : controls) {
        const QString path = readPath(control);
        QVERIFY2(!heard.contains(path),
                 qPrintable(QStringLiteral("%1 and %2 are both heard as %3")
                                .arg(heard.value(path), where(control), path)));
        heard.insert(path, where(control));
    }
}

void TestAccessibility::tabFollowsTheLayout_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("picker");
    // From the top, from the left within a row; a frame's controls together at its place; a
    // folder before the files in it.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("main") << "main" << false
                          << QStringList{"Command1", "Command4", "Command9", "Command2",
                                         "Command7", "Command3", "Command8", "Command12"};
    QTest::newRow("all_link") << "all_link" << false
                              << QStringList{"List1", "path_txt", "Command4"};
    QTest::newRow("updates") << "updates" << false << QStringList{"List1", "Command3", "Text1"};
    QTest::newRow("L_Menu") << "L_Menu" << false
                            << QStringList{"List1", "Text1", "Command6", "Command7"};
    QTest::newRow("L_Menu, picker page")
        << "L_Menu" << true << QStringList{"Drive1", "Dir1", "File1", "Text2", "Command4"};
    // Each option group is entered at its chosen option only.
    QTest::newRow("config") << "config" << false
                            << QStringList{"Option6",  "Option8",  "Option10",
                                           "Command1", "Command2", "more_button"};
    QTest::newRow("help") << "help" << false
                          << QStringList{"Command1",  "Command4", "Command7",  "Command2",
                                         "Command5",  "Command8", "Command11", "Command6",
                                         "Command12", "Text2",    "Text3",     "Text1"};
    QTest::newRow("about") << "about" << false << QStringList{"Command1", "Text1"};
    QTest::newRow("more_options") << "more_options" << false
                                  << QStringList{
                                         "keep_changes", "kept_text_limit", "same_length", "watch",
                                         "poll_seconds", "link_health",     "save",        "back"};
    QTest::newRow("link_health") << "link_health" << false << QStringList{"health", "back"};
}

void TestAccessibility::tabFollowsTheLayout() {
    QFETCH(QString, window);
    QFETCH(bool, picker);
    QFETCH(QStringList, order);
    ProgramFixture program;
    QWidget* form = showWindow(program, window, picker);
    // What Tab can reach now: shown, enabled controls that take the focus.
    QList<QWidget*> reachable;
    for (QWidget* control : shownControls(*form)) {
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0) {
            reachable << control;
        }
    }
    // Walk the chain as Tab does, once round, from the first control expected.
    QWidget* start = form->findChild<QWidget*>(order.front());
    QVERIFY(start != nullptr);
    QStringList walked;
    QWidget* step = start;
    do {
        if (reachable.contains(step)) {
            walked << step->objectName();
        }
        step = step->nextInFocusChain();
    } while (step != nullptr && step != start);
    QCOMPARE(walked, order);
}

void TestAccessibility::driveListIsNamedForWhatItHolds() {
    ProgramFixture program;
    QWidget* form = showWindow(program, QStringLiteral("L_Menu"), true);
    auto* drives = form->findChild<QComboBox*>(QStringLiteral("Drive1"));
    QVERIFY(drives != nullptr && !drives->currentText().isEmpty());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(drives);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Drive"));
    QCOMPARE(face->text(QAccessible::Value), drives->currentText());
    // It still drops down for whatever reads it out, its entries a child of it.
    QVERIFY(face->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    QCOMPARE(face->childCount(), 1);
    QCOMPARE(face->child(0)->object(), drives->view());
    QCOMPARE(face->indexOfChild(face->child(0)), 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
