/*
 * Checks the texts kept beside rows of the updates table, and the looks kept beside links, while
 * another program changes the same store between the steps. A test writes inside a transaction, as
 * a pass does, may then run foreign SQL, and reads back through the lookup functions. What is kept
 * hangs on a row id, which SQLite can give out again, so the tests look above all at whether a
 * kept text or look is withheld once its row is gone or has become another. The table has to be
 * made good before anything is kept in it.
 */
#include <SQLiteCpp/Database.h>

#include <QtTest>

#include "platform/db/Database.h"
#include "store/KeptText.h"
#include "store/LinkLooks.h"
#include "support/StoreFixture.h"

using store::FileLook;
using store::KeptText;
using testsupport::StoreFixture;

namespace {

// Shared by the updates logged here, so two of them differ by path, length or row id, and the date
// differs only where a test's own SQL sets it.
const QString kTid = QStringLiteral("04/01/27 10:00:00");

// A store with updates as a pass logs them, each with its text kept.
struct Store : StoreFixture {
    // Logs an update for the path and keeps its text, in one transaction as the pass does;
    // returns its row id.
    qint64 logWithText(const QString& path, const QString& dato, const QByteArray& text) {
        // An immediate transaction takes the write lock at once, so no other program can get in
        // between the update's row and its text.
        db().beginImmediate();
        insert(QStringLiteral("updates"), {"desc", "path", "dato", "tid"},
               {QStringLiteral("News"), path, dato, kTid});
        // Read straight after the insert: the connection remembers only its latest insert, and
        // keepText below adds a row of its own.
        const qint64 id = db().handle().getLastInsertRowid();
        // Has to come before keepText, as a fresh store has no table for texts yet. On later calls
        // a table that is still as it was made is left alone, with its rows.
        store::makeKeptTextGood(db());
        const QByteArray pathBytes = path.toUtf8();
        const QByteArray datoBytes = dato.toUtf8();
        const QByteArray tidBytes = kTid.toUtf8();
        // The update is named by path, length and date besides its row id, since the id alone may
        // later belong to another update. With nothing left out, count is simply the size of the
        // text.
        store::keepText(db(), id, {pathBytes, datoBytes, tidBytes},
                        KeptText{.kind = KeptText::Kind::Added,
                                 .text = text,
                                 .leftOut = 0,
                                 .binary = false,
                                 .count = text.size(),
                                 .note = {}});
        db().commit();
        return id;
    }
    QByteArray textOf(qint64 id) {
        const std::optional<KeptText> kept = store::keptTextOf(db(), id);
        return kept ? kept->text : QByteArray("<none>");
    }
    // Counts the rows in the table itself, so it includes a row whose text the lookup refuses to
    // show.
    qint64 keptRows() {
        return static_cast<qint64>(rows(store::kKeptTextTable, {"update_id"}).size());
    }
    // The commit is reached only if no step throws. The steps must not begin a transaction
    // themselves, as SQLite does not nest them.
    void inTransaction(const std::function<void()>& steps) {
        db().beginImmediate();
        steps();
        db().commit();
    }
};

}  // namespace

// Each test builds its own Store, so row ids begin at 1 again and the tests can name updates and
// links by number.
class TestKeptText : public QObject {
    Q_OBJECT
private slots:
    void keptTextIsReadBackAsKept_data();
    void keptTextIsReadBackAsKept();
    void anUpdateThatIsNoLongerTheOneShowsNoText_data();
    void anUpdateThatIsNoLongerTheOneShowsNoText();
    void theOldestTextGoesFirstPastTheLimit();
    void removingAnUpdatesTextTouchesNothingElse();
    void aTableAnotherProgramDroppedOrChangedIsMadeGood_data();
    void aTableAnotherProgramDroppedOrChangedIsMadeGood();
    void looksAreKeptForTheLinkTheyWereTakenOf();
};

void TestKeptText::keptTextIsReadBackAsKept_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("leftOut");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("note");
    const int added = int(KeptText::Kind::Added);
    const int rewritten = int(KeptText::Kind::Rewritten);
    QTest::newRow("added") << added << QByteArray("line\n") << qint64{0} << false << qint64{5}
                           << "";
    // The count covers the whole text, not just the kept part: 64 * 1024 = 65536 bytes kept and
    // 1000 left out make 66536.
    QTest::newRow("rewritten, cut")
        << rewritten << QByteArray(64 * 1024, 'x') << qint64{1000} << false << qint64{66536} << "";
    // The size 3 is spelled out because the literal holds a NUL; built from the bare pointer, the
    // array would end after its first byte.
    QTest::newRow("not UTF-8, with NULs")
        << added << QByteArray("\xff\0\xfe", 3) << qint64{0} << false << qint64{3} << "";
    QTest::newRow("binary") << added << QByteArray() << qint64{0} << true << qint64{7} << "";
    // No text, but a count and a note: the reason for the missing text must survive beside the
    // empty field.
    QTest::newRow("unreadable") << rewritten << QByteArray() << qint64{0} << false << qint64{9}
                                << "The text could not be read: Permission denied.";
    // With every other field empty or zero, the result must still be a kept text and not the
    // absence of one.
    QTest::newRow("nothing") << rewritten << QByteArray() << qint64{0} << false << qint64{0} << "";
}

void TestKeptText::keptTextIsReadBackAsKept() {
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(qint64, leftOut);
    QFETCH(bool, binary);
    QFETCH(qint64, count);
    QFETCH(QString, note);
    Store store;
    // A path of bytes that are no UTF-8, as another program may store it.
    const QByteArray path = store.makeFile(QStringLiteral("n.txt"), 3).toUtf8() + "\xff";
    const KeptText kept{.kind = KeptText::Kind(kind),
                        .text = text,
                        .leftOut = leftOut,
                        .binary = binary,
                        .count = count,
                        .note = note};
    // The path goes in as hex and is cast to TEXT, so that the byte ff reaches the file unchanged.
    // Passed as a QString it would become a replacement character, and the bytes given to keepText
    // would no longer match the row.
    store.inTransaction([&] {
        store.db().exec(
            QStringLiteral("INSERT INTO updates VALUES ('News', CAST(x'%1' AS TEXT), '', '%2')")
                .arg(QString::fromLatin1(path.toHex()), kTid));
        store::makeKeptTextGood(store.db());
        store::keepText(store.db(), store.db().handle().getLastInsertRowid(),
                        {path, QByteArray(), kTid.toUtf8()}, kept);
    });
    // Compares the whole struct, so a field lost or altered on the way fails too. The id is 1
    // because this is the first update in a new store.
    QCOMPARE(store::keptTextOf(store.db(), 1), std::optional<KeptText>(kept));
}

void TestKeptText::anUpdateThatIsNoLongerTheOneShowsNoText_data() {
    QTest::addColumn<QString>("sql");  // what another program does to update 2
    QTest::addColumn<QByteArray>("shown");
    // The control row: it shows that the text of update 2 is there to be lost in the rows that
    // follow.
    QTest::newRow("left alone") << "" << QByteArray("second\n");
    QTest::newRow("deleted") << "DELETE FROM updates WHERE rowid = 2" << QByteArray("<none>");
    // The last row's id is taken again by the next insert.
    QTest::newRow("deleted, its row id taken again")
        << "DELETE FROM updates WHERE rowid = 2; INSERT INTO updates VALUES ('Other', "
           "'other.txt', '5', '05/01/27 09:00:00')"
        << QByteArray("<none>");
    // With row 2 gone the highest id is 1, so SQLite gives the next insert 2 once more. Path,
    // description and date then equal those of the old update; only the length, '99' against '10',
    // tells them apart.
    QTest::newRow("deleted, its row id taken by the same file")
        << "DELETE FROM updates WHERE rowid = 2; INSERT INTO updates SELECT 'News', path, '99', "
           "tid FROM updates WHERE rowid = 1"
        << QByteArray("<none>");
    QTest::newRow("its length changed")
        << "UPDATE updates SET dato = '7' WHERE rowid = 2" << QByteArray("<none>");
    QTest::newRow("its date changed")
        << "UPDATE updates SET tid = '' WHERE rowid = 2" << QByteArray("<none>");
    // The number 10 and the text '10' read as the same length, so a change of storage type alone
    // must not hide the text.
    QTest::newRow("its length a number now")
        << "UPDATE updates SET dato = 10 WHERE rowid = 2" << QByteArray("second\n");
    // The description is not among the fields given to keepText, so editing it leaves the text
    // with its update.
    QTest::newRow("its description changed")
        << "UPDATE updates SET desc = 'Renamed' WHERE rowid = 2" << QByteArray("second\n");
    // Here the update still matches but the text row can't be understood. It is not shown, and yet
    // it is no orphan, which the row count in the test relies on.
    QTest::newRow("a kind of text the pass never writes")
        << "UPDATE morvick_kept_text SET kind = 'moved' WHERE update_id = 2"
        << QByteArray("<none>");
}

void TestKeptText::anUpdateThatIsNoLongerTheOneShowsNoText() {
    QFETCH(QString, sql);
    QFETCH(QByteArray, shown);
    Store store;
    const QString path = store.makeFile(QStringLiteral("news.txt"), 3);
    // Comparing the returned ids pins them to 1 and 2, the numbers the SQL of the data rows is
    // written for.
    QCOMPARE(store.logWithText(path, QStringLiteral("3"), "first\n"), qint64{1});
    QCOMPARE(store.logWithText(path, QStringLiteral("10"), "second\n"), qint64{2});
    if (!sql.isEmpty()) {
        store.byAnotherProgram(sql);
    }
    QCOMPARE(store.textOf(2), shown);
    // Whatever happened to update 2, its neighbour at the same path keeps its text.
    QCOMPARE(store.textOf(1), QByteArray("first\n"));

    // The next pass removes the text whose update is gone or another, and only that.
    const auto updates = store.rows(QStringLiteral("updates"), {"desc", "path", "dato", "tid"});
    store.inTransaction([&] { store::removeTextsWithoutTheirUpdate(store.db()); });
    // The row with the unknown kind shows no text but still has its update, so the sweep must keep
    // it. It is picked out by the word "kind", which no other SQL of the data rows holds.
    const bool orphan = shown == "<none>" && !sql.contains(QLatin1String("kind"));
    QCOMPARE(store.keptRows(), orphan ? 1 : 2);
    QCOMPARE(store.textOf(1), QByteArray("first\n"));
    // The snapshot was taken after the other program's change, so this proves that the sweep
    // itself wrote nothing to updates.
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc", "path", "dato", "tid"}), updates);
}

void TestKeptText::theOldestTextGoesFirstPastTheLimit() {
    Store store;
    const QString path = store.makeFile(QStringLiteral("news.txt"), 3);
    for (int i = 1; i <= 5; ++i) {
        // Text i is a hundred times the digit i, so a text found later tells which update it came
        // from.
        store.logWithText(path, QString::number(i), QByteArray(100, char('0' + i)));
    }
    QCOMPARE(store::keptTextBytes(store.db()), qint64{500});
    qint64 left = 0;
    // Takes the present total and the limit, and returns the total left. 500 - 100 = 400 is still
    // over 350, 400 - 100 = 300 is not, so texts 1 and 2 go and the rest stay.
    store.inTransaction([&] { left = store::trimKeptTexts(store.db(), 500, 350); });
    QCOMPARE(left, qint64{300});
    QCOMPARE(store.textOf(1), QByteArray("<none>"));
    QCOMPARE(store.textOf(2), QByteArray("<none>"));
    QCOMPARE(store.textOf(3), QByteArray(100, '3'));
    QCOMPARE(store.textOf(5), QByteArray(100, '5'));
    // The updates themselves stay.
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 5u);
    // Within the limit, nothing goes.
    store.inTransaction([&] { left = store::trimKeptTexts(store.db(), 300, 300); });
    QCOMPARE(left, qint64{300});
    QCOMPARE(store.keptRows(), qint64{3});
    // The limit itself is allowed, as the call before shows with 300 against 300. One byte less
    // costs a whole text, since texts go entire: 300 becomes 200.
    store.inTransaction([&] { left = store::trimKeptTexts(store.db(), 300, 299); });
    QCOMPARE(left, qint64{200});
    QCOMPARE(store.keptRows(), qint64{2});
    // The sum read from the table must agree with the total that trimming worked out and returned.
    QCOMPARE(store::keptTextBytes(store.db()), qint64{200});
}

void TestKeptText::removingAnUpdatesTextTouchesNothingElse() {
    Store store;
    // A store whose options were never set has no table, and removing makes none.
    store::removeKeptText(store.db(), 1);
    QVERIFY(!store.db().tableExists(store::kKeptTextTable));
    // Looking up a text without a table gives nothing and, as the next line checks, makes no table
    // either.
    QVERIFY(!store::keptTextOf(store.db(), 1));
    QVERIFY(!store.db().tableExists(store::kKeptTextTable));

    const QString path = store.makeFile(QStringLiteral("news.txt"), 3);
    store.logWithText(path, QStringLiteral("1"), "one\n");
    store.logWithText(path, QStringLiteral("2"), "two\n");
    // Called here without a transaction around it, unlike the trimming and the sweep.
    store::removeKeptText(store.db(), 1);
    QCOMPARE(store.textOf(1), QByteArray("<none>"));
    QCOMPARE(store.textOf(2), QByteArray("two\n"));
}

void TestKeptText::aTableAnotherProgramDroppedOrChangedIsMadeGood_data() {
    QTest::addColumn<QString>("sql");
    // True where the table is expected to be made again, which costs the texts it held.
    QTest::addColumn<bool>("madeAnew");
    QTest::newRow("as the pass made it") << "" << false;
    QTest::newRow("dropped") << "DROP TABLE morvick_kept_text" << true;
    QTest::newRow("made again with other fields")
        << "DROP TABLE morvick_kept_text; CREATE TABLE morvick_kept_text (update_id, kept)" << true;
    // One column more is already a different table, even though the rows in it could still be
    // read.
    QTest::newRow("a field added") << "ALTER TABLE morvick_kept_text ADD COLUMN extra TEXT" << true;
    // SQLite refuses DROP TABLE for a view, so making the table good depends on what kind of
    // object bears the name.
    QTest::newRow("a view in its place")
        << "DROP TABLE morvick_kept_text; CREATE VIEW morvick_kept_text AS SELECT 1 AS update_id"
        << true;
    // With this index only one row of each kind fits, so a second added text would be refused
    // although the columns are right.
    QTest::newRow("an index on it")
        << "CREATE UNIQUE INDEX kept_kind ON morvick_kept_text (kind)" << true;
    // The trigger would abort each insert into the table, so checking the columns alone would not
    // be enough.
    QTest::newRow("a trigger that refuses its rows")
        << "CREATE TRIGGER no_text BEFORE INSERT ON morvick_kept_text BEGIN SELECT "
           "RAISE(ABORT, 'no'); END"
        << true;
}

void TestKeptText::aTableAnotherProgramDroppedOrChangedIsMadeGood() {
    QFETCH(QString, sql);
    QFETCH(bool, madeAnew);
    Store store;
    const QString path = store.makeFile(QStringLiteral("news.txt"), 3);
    store.logWithText(path, QStringLiteral("1"), "one\n");
    if (!sql.isEmpty()) {
        store.byAnotherProgram(sql);
    }
    bool made = false;
    store.inTransaction([&] { made = store::makeKeptTextGood(store.db()); });
    // The return value tells whether the table was made again, and it has to agree with the fate
    // of the old text on the next line.
    QCOMPARE(made, madeAnew);
    QCOMPARE(store.textOf(1), madeAnew ? QByteArray("<none>") : QByteArray("one\n"));
    // Made good, it takes the next text, and the updates stay.
    store.logWithText(path, QStringLiteral("2"), "two\n");
    QCOMPARE(store.textOf(2), QByteArray("two\n"));
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 2u);
    // Checks the whole file, since tables, views, indexes and triggers have just been dropped and
    // made in it.
    QCOMPARE(testsupport::integrityCheck(store.db()), QStringLiteral("ok"));
}

void TestKeptText::looksAreKeptForTheLinkTheyWereTakenOf() {
    Store store;
    const QString a = store.makeFile(QStringLiteral("a.txt"), 3);
    const QString b = store.makeFile(QStringLiteral("b.txt"), 3);
    store.addLink(QStringLiteral("A"), a, QStringLiteral("3"));
    store.addLink(QStringLiteral("B"), b, QStringLiteral("3"));
    // As a whole pass reads them along with its walk over the links as they stand, and one over
    // some of them each by itself: the same looks.
    const auto readAll = [&store] {
        // Looks up each link in two ways, through a reader carried along the walk and by a single
        // query, and demands the same answer. Links without a look are left out of the map, so an
        // empty map means that none was found.
        std::map<qint64, FileLook> looks;
        store::LinkLooksReader reader(store.db());
        for (const testsupport::Row& link : store.rows(QStringLiteral("link"), {"rowid", "path"})) {
            const qint64 id = link[0].toLongLong();
            const QByteArray path = link[1].toUtf8();
            const std::optional<FileLook> look = reader.lookFor(id, path);
            if (look) {
                looks.emplace(id, *look);
            }
            // On failure QCOMPARE leaves its function with a bare return, which a lambda that
            // returns a map can't have. The inner lambda returns nothing, so the macro compiles,
            // and a mismatch is recorded while the walk goes on.
            [&] { QCOMPARE(store::linkLookOf(store.db(), id, path), look); }();
        }
        return looks;
    };
    // A lookup before anything is kept finds nothing and must not make the table, as the next line
    // checks.
    QVERIFY(readAll().empty());
    QVERIFY(!store.db().tableExists(store::kLinkLooksTable));

    // Identities that use every bit, as some filesystems' do.
    const FileLook lookA{.device = 0xfedcba9876543210,
                         .inode = ~quint64{0},
                         .modifiedNs = 1'767'225'600'123'456'789,
                         .length = 3,
                         .headLength = 3,
                         .headHash = QByteArray(20, '\x9c')};
    // The looks differ in the inode alone, so mixing up the two links would show. Device and inode
    // of lookA have their highest bit set and exceed SQLite's signed 64-bit integers as positive
    // numbers, yet must come back unchanged.
    FileLook lookB = lookA;
    lookB.inode = 12;
    store.inTransaction([&] {
        store::makeLinkLooksGood(store.db());
        store::keepLinkLook(store.db(), 1, a.toUtf8(), lookA);
        store::keepLinkLook(store.db(), 2, b.toUtf8(), lookB);
    });
    QCOMPARE(readAll(), (std::map<qint64, FileLook>{{1, lookA}, {2, lookB}}));

    // Another program deletes link 2 and makes a link to another file that takes its row id.
    store.byAnotherProgram(QStringLiteral(
        "DELETE FROM link WHERE rowid = 2; INSERT INTO link VALUES ('C', 'c.txt', '0', '')"));
    QCOMPARE(readAll(), (std::map<qint64, FileLook>{{1, lookA}}));
    // The new link 2 already got no look above, because its path differs. The sweep now removes
    // the row as well, and leaves the look of link 1.
    store.inTransaction([&] { store::removeLooksWithoutTheirLink(store.db()); });
    QCOMPARE(store.rows(store::kLinkLooksTable, {"link_id"}),
             (std::vector<testsupport::Row>{{"1"}}));
}

// The .moc file is included at the end because the test class is declared in this source file, and
// the generated code needs that declaration before it.
QTEST_GUILESS_MAIN(TestKeptText)
#include "tst_kepttext.moc"
