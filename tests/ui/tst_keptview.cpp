/*
 * Drives the program the way an operator does and checks the text that is kept for a logged
 * change: its heading, its wording, how it is cut, how it is removed and how it is notified. Each
 * test builds its own Program, links real files, changes them on disk and clicks the main window's
 * pass button, so that the change is found by its bytes. The updates window is then opened and a
 * row chosen, and the heading and the text box are read back. Rows can be chosen only after
 * openUpdates(), and the option that keeps texts must be stored before the passes run.
 */
#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "store/KeptText.h"
#include "store/MoreOptions.h"
#include "support/ProgramFixture.h"

using platform::forms::Form;
using store::KeptText;
using testsupport::Row;

namespace {

const QString kMain = QStringLiteral("main");
const QString kUpdates = QStringLiteral("updates");

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The program with links to files whose changes its passes log, on the road an operator
// takes: the main window's passes, then "View Updates" and a choice in the list.
struct Program : testsupport::ProgramFixture {
    explicit Program(bool keeping) {
        if (keeping) {
            // Written before the main window is shown, so the option is in place for every pass
            // that a test runs.
            store::writeMoreOptions(store.db(),
                                    {{store::findMoreOption(store::option::keepChanges), 1}});
        }
        show(kMain);
    }
    QString link(const QString& name, const QByteArray& bytes) {
        const QString path = store.folder() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
        }
        // The true size is stored with the link, for example "4" for "one\n", so a link starts out
        // agreeing with its file and only a later write makes a difference.
        store.addLink(name, path, QString::number(bytes.size()));
        return path;
    }
    // Tests write to the files and open the list straight after this, so they count on the pass
    // being finished when click() returns.
    void pass() { control<QPushButton>(kMain, QStringLiteral("Command4"))->click(); }
    Form* openUpdates() {
        control<QPushButton>(kMain, QStringLiteral("Command2"))->click();
        // Ticked here by hand, so a test can choose a row as soon as this returns, without waiting
        // on the event loop.
        tick(kUpdates, QStringLiteral("Timer1"));
        return loaded(kUpdates);
    }
    void choose(int row) const {
        control<platform::forms::ListBox>(kUpdates, QStringLiteral("List1"))->setListIndex(row);
    }
    QLabel* heading() const { return control<QLabel>(kUpdates, QStringLiteral("kept_heading")); }
    QPlainTextEdit* text() const {
        return control<QPlainTextEdit>(kUpdates, QStringLiteral("kept_text"));
    }
    // The heading and the text as they show.
    QStringList shown() const { return {heading()->text(), text()->toPlainText()}; }
};

}  // namespace

class TestKeptView : public QObject {
    Q_OBJECT
private slots:
    void withTheOptionOffTheWindowIsAsDesigned();
    void theChosenUpdatesTextShowsInWords_data();
    void theChosenUpdatesTextShowsInWords();
    void aTextCutToItsEndsSaysWhatWasLeftOut();
    void theViewReadsAsAScreenReaderHearsIt();
    void anotherProgramsUpdateAtTheSameRowIdShowsNoText();
    void removeItTakesTheTextWithTheUpdate();
    void theNotificationGivesEachUpdatesFirstLine();
};

void TestKeptView::withTheOptionOffTheWindowIsAsDesigned() {
    Program program(false);
    const QString path = program.link(QStringLiteral("news.txt"), "one\n");
    append(path, "two\n");
    program.pass();
    Form* updates = program.openUpdates();
    // The designed height. With the option on the same window is 5280 twips high, 2745 more, which
    // is the room for the heading and the text.
    QCOMPARE(updates->size(), platform::forms::twipsSize(6495, 2535));
    program.choose(0);
    QVERIFY(!program.heading()->isVisible());
    QVERIFY(!program.text()->isVisible());
    // With the option off not even an empty table is made in the store.
    QVERIFY(!program.store.db().tableExists(store::kKeptTextTable));
}

void TestKeptView::theChosenUpdatesTextShowsInWords_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");  // appended, or with "=" first, written anew
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    // Only what was appended counts: "two\n" is 4 bytes and "three\n" is 6, which makes the 10 of
    // the heading; "one\n" is in neither the count nor the text.
    QTest::newRow("added") << QByteArray("one\n") << QByteArray("two\nthree\n") << "Added 10 bytes:"
                           << "two\nthree\n";
    // The file shrinks from 8 bytes to 4, so there is no added end to show, and the text is taken
    // from the file's start instead.
    QTest::newRow("rewritten") << QByteArray("one\ntwo\n") << QByteArray("=new\n")
                               << "Rewritten: 4 bytes from the file's start:"
                               << "new\n";
    QTest::newRow("a byte") << QByteArray("one\n") << QByteArray("!") << "Added 1 byte:"
                            << "!";
    // The count is of bytes, not characters: "caf" 3, the accented letter 2, the blank 1, the two
    // stray bytes 2 and "!" 1 make 9. Each stray byte shows as one replacement character.
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("one\n") << QByteArray("caf\xc3\xa9 \xff\xfe!")
        << "Added 9 bytes:" << QString::fromUtf8("caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd!");
    // The length 7 is given because the data holds zero bytes, at which a plain C string would
    // end. The literal is split after \x7f because the "E" that follows would be read as another
    // hex digit.
    QTest::newRow("binary") << QByteArray("one\n")
                            << QByteArray(
                                   "\x7f"
                                   "ELF\0\0\x02",
                                   7)
                            << "binary, 7 bytes added"
                            << "";
    // A lone "=" leaves nothing after the mark, so the file is truncated to 0 bytes.
    QTest::newRow("emptied") << QByteArray("one\n") << QByteArray("=")
                             << "Rewritten: 0 bytes from the file's start:"
                             << "";
}

void TestKeptView::theChosenUpdatesTextShowsInWords() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    Program program(true);
    const QString path = program.link(QStringLiteral("board.log"), before);
    program.pass();  // the first look
    // The mark picks the way of writing: "=new\n" truncates the file and writes "new\n", while
    // anything else is added at its end.
    if (after.startsWith('=')) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(after.mid(1));
    } else {
        append(path, after);
    }
    program.pass();
    Form* updates = program.openUpdates();
    // Grown below its designed controls, which stay where they are.
    QCOMPARE(updates->size(), platform::forms::twipsSize(6495, 5280));
    const QPushButton* back = program.control<QPushButton>(kUpdates, QStringLiteral("Command3"));
    QVERIFY(back != nullptr);
    QCOMPARE(back->geometry(), platform::forms::twipsRect(5160, 2040, 1215, 375));
    // Before a row is chosen the heading holds a prompt, so the heading compared after choose(0)
    // can't be left over from opening the window.
    QCOMPARE(program.shown(), (QStringList{"Choose an update to see the text it added.", ""}));
    program.choose(0);
    QCOMPARE(program.shown(), (QStringList{heading, text}));
    QVERIFY(program.text()->isReadOnly());
    QVERIFY(QFontInfo(program.text()->font()).fixedPitch());
    QVERIFY(program.system.messages.isEmpty());
}

void TestKeptView::aTextCutToItsEndsSaysWhatWasLeftOut() {
    Program program(true);
    const QString path = program.link(QStringLiteral("big.log"), "start\n");
    program.pass();
    QByteArray added;
    for (int i = 0; added.size() < 100'000; ++i) {
        added += "line " + QByteArray::number(i) + '\n';
    }
    append(path, added);
    program.pass();
    program.openUpdates();
    program.choose(0);
    // Numbers are grouped by the machine's own locale, so the expected text is built with the same
    // locale rather than spelled out.
    QCOMPARE(program.heading()->text(),
             QStringLiteral("Added %1 bytes; the first and the last 32 KiB of them are shown:")
                 .arg(QLocale::system().toString(added.size())));
    const QString shown = program.text()->toPlainText();
    const QString between = QStringLiteral("\n[… %1 bytes left out …]\n")
                                .arg(QLocale::system().toString(added.size() - 64 * 1024));
    // The cut is made by byte count and may fall within a line. The lines are plain ASCII, so it
    // can't split a character here.
    QCOMPARE(shown, QString::fromUtf8(added.first(32 * 1024)) + between +
                        QString::fromUtf8(added.last(32 * 1024)));
}

void TestKeptView::theViewReadsAsAScreenReaderHearsIt() {
    Program program(true);
    const QString path = program.link(QStringLiteral("board.log"), "one\n");
    program.pass();
    append(path, "two\n");
    program.pass();
    program.openUpdates();
    program.choose(0);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(program.text());
    // The box has the heading as its accessible name, so a reader hears what kind of change it is
    // before the text itself.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Added 4 bytes:"));
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("two\n"));
    QVERIFY(face->state().readOnly);
    // Tab reaches it after the designed controls.
    QVERIFY(program.text()->focusPolicy() & Qt::TabFocus);
}

void TestKeptView::anotherProgramsUpdateAtTheSameRowIdShowsNoText() {
    Program program(true);
    const QString path = program.link(QStringLiteral("board.log"), "one\n");
    program.pass();
    append(path, "two\n");
    program.pass();
    program.openUpdates();
    // Another program deletes the update and logs one of its own for the same file, which
    // takes the row id again: the list still shows it as it was.
    program.store.byAnotherProgram(
        QStringLiteral(
            "DELETE FROM updates; INSERT INTO updates VALUES ('board.log', '%1', '1', '')")
            .arg(path));
    // With the table emptied, SQLite gives the new row id 1 again. A text looked up by row id
    // alone would be found here, and would be shown for an update it doesn't belong to.
    program.choose(0);
    QCOMPARE(program.shown(), (QStringList{"No text was kept for this update.", ""}));
}

void TestKeptView::removeItTakesTheTextWithTheUpdate() {
    Program program(true);
    const QString a = program.link(QStringLiteral("a.log"), "a\n");
    const QString b = program.link(QStringLiteral("b.log"), "b\n");
    program.pass();
    append(a, "more a\n");
    append(b, "more b\n");
    program.pass();
    program.openUpdates();
    program.choose(0);
    program.control<QPushButton>(kUpdates, QStringLiteral("Command2"))->click();
    QCOMPARE(program.store.rows(QStringLiteral("updates"), {"desc"}),
             (std::vector<Row>{{"b.log"}}));
    // The second update keeps its id 2 although it is now the first entry of the list, so texts go
    // with ids and not with places.
    QCOMPARE(program.store.rows(store::kKeptTextTable, {"update_id", "kept"}),
             (std::vector<Row>{{"2", "more b\n"}}));
    QCOMPARE(program.shown(), (QStringList{"Choose an update to see the text it added.", ""}));
    program.choose(0);
    QCOMPARE(program.shown(), (QStringList{"Added 7 bytes:", "more b\n"}));
}

void TestKeptView::theNotificationGivesEachUpdatesFirstLine() {
    Program program(true);
    const QString a = program.link(QStringLiteral("a.log"), "a\n");
    const QString b = program.link(QStringLiteral("b.log"), "b\n");
    const QString c = program.link(QStringLiteral("c.log"), "c\n");
    program.pass();
    append(a, "first\tline <b>bold</b>\nsecond line\n");
    // The length is given because the first byte is zero.
    append(b, QByteArray("\0\1", 2));
    append(c, QByteArray(200, 'x') + '\n');
    program.pass();
    const QString body = program.system.notifications.last().body;
    const QStringList lines = body.split(u'\n');
    // One opening line and then one line for each of the three updates; a text's further lines,
    // such as "second line", must not add to them.
    QCOMPARE(lines.size(), 4);
    // The tab has become a blank, and the markup is passed on as it was typed.
    QCOMPARE(lines[1], QStringLiteral("a.log: first line <b>bold</b>"));
    QCOMPARE(lines[2], QStringLiteral("b.log: binary, 2 bytes added"));
    // Shortened as the description alone is.
    QCOMPARE(lines[3], QStringLiteral("c.log: ") + QString(72, u'x') + QChar(0x2026));
}

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file is
// included because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestKeptView)
#include "tst_keptview.moc"
