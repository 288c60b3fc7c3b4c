/*
 * Checks Recordset against a real SQLite store: moving and positioning, editing and appending, and
 * what it reads back after the store was changed by itself, by a second record set or by a second
 * connection. A test makes a StoreFixture of its own, fills a table, opens one or more Recordsets
 * on fixture.db() and compares what they return with the expected text or with what the store
 * holds. Two ideas recur: the set of keys belongs to the moment of open() or Requery(), while
 * field values must be those now in the store, even where rows were read ahead. To play another
 * program, a test opens a separate SQLite::Database on the fixture's file.
 */
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QtTest>
#include <array>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "support/StoreFixture.h"

using platform::Error;
using platform::db::Recordset;
using testsupport::StoreFixture;

namespace {

// The table most tests use and the two fields they read most. The spelling "Desc" need not match
// the caller's: the tests also ask for the same field as "DESC".
const QString kLink = QStringLiteral("link");
const QString kDesc = QStringLiteral("Desc");
const QString kPath = QStringLiteral("path");

// In a fresh table the rows get the rowids 1 to count, and the tests lean on that: position k
// holds "link k+1" with the path "/p/k+1", so position 5 is "link 6" and "WHERE rowid = 2" means
// "link 2". A count of 0 adds nothing.
void addLinks(StoreFixture& fixture, int count) {
    for (int i = 1; i <= count; ++i) {
        fixture.addLink(QStringLiteral("link %1").arg(i), QStringLiteral("/p/%1").arg(i),
                        QString::number(i));
    }
}

// Gathers the Desc of the records from first to last by moving through them. The record set must
// hold at least one record, since MoveLast raises an Error on an empty one. The last record is
// current afterwards, which some callers rely on for their next check.
QStringList walk(Recordset& records) {
    QStringList seen;
    records.MoveLast();
    const qsizetype n = records.RecordCount();
    records.MoveFirst();
    for (qsizetype i = 0; i < n; ++i) {
        seen << records.field(kDesc);
        // No move is made after the last record, so the walk ends standing on a readable record.
        // With n = 3, MoveNext runs after records 0 and 1 only.
        if (i + 1 < n) {
            records.MoveNext();
        }
    }
    return seen;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it makes
// the table of rows for the slot of the same name without the ending, which then runs once for a
// row and takes its values with QFETCH. Both names must be changed together, or the test loses its
// rows.
class TestRecordset : public QObject {
    Q_OBJECT
private slots:
    void emptyTableFailsEveryMoveAndRead();
    void walksAndPositionsAgree();
    void appendsComeAtTheEnd();
    void deleteThenMoveLast();
    void anotherRecordsetsAppendIsUnseen();
    void keysReadAtTheFirstNeedAreThoseOfTheOpening_data();
    void keysReadAtTheFirstNeedAreThoseOfTheOpening();
    void anotherRecordsetsDeleteFailsOnRead();
    void anotherRecordsetsEditIsSeenAfterReadAhead();
    void fieldsAreStoredExactly_data();
    void fieldsAreStoredExactly();
    void bytesAreTheStoresOwn();
    void writesNeedAddNewOrEdit();
    void failedSaveKeepsTheEditAndTheSqliteCode();
    void notificationsComeBeforeAndAfterMoves();
    void savesAreOnDiskWhenUpdateReturns();
    void readsLeaveTheStoreFreeForOtherPrograms();
    void savedFieldReadsBackAsTheStoreKeepsIt_data();
    void savedFieldReadsBackAsTheStoreKeepsIt();
    void anotherProgramsCommitIsSeenByTheNextRead_data();
    void anotherProgramsCommitIsSeenByTheNextRead();
    void writesOfTheConnectionItselfAreSeen_data();
    void writesOfTheConnectionItselfAreSeen();
    void savesUndoneByARollbackAreNotReadBack();
    void requeryTakesTheTableAsItStands();
    void fieldNamesAreMatchedAsTheStoreMatchesThem_data();
    void fieldNamesAreMatchedAsTheStoreMatchesThem();
    void fieldNameInAReusedBufferIsLookedUpAgain();
};

void TestRecordset::emptyTableFailsEveryMoveAndRead() {
    StoreFixture fixture;
    Recordset links(fixture.db(), kLink);
    // Opening an empty table succeeds and the count is 0. It is the moves, the position, the reads
    // and the starts of an edit or delete that fail, because there is no record to be current.
    links.open();
    QCOMPARE(links.RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(Error, links.MoveFirst());
    QVERIFY_THROWS_EXCEPTION(Error, links.MoveLast());
    QVERIFY_THROWS_EXCEPTION(Error, links.MoveNext());
    QVERIFY_THROWS_EXCEPTION(Error, links.setAbsolutePosition(0));
    QVERIFY_THROWS_EXCEPTION(Error, links.AbsolutePosition());
    QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    QVERIFY_THROWS_EXCEPTION(Error, links.Edit());
    QVERIFY_THROWS_EXCEPTION(Error, links.Delete());

    // A record set that was never opened has no count, not a count of 0. For an unknown table it
    // is open() that raises the Error; constructing the record set does not.
    Recordset closed(fixture.db(), kLink);
    QVERIFY_THROWS_EXCEPTION(Error, closed.RecordCount());
    Recordset missing(fixture.db(), QStringLiteral("no such table"));
    QVERIFY_THROWS_EXCEPTION(Error, missing.open());
}

void TestRecordset::walksAndPositionsAgree() {
    StoreFixture fixture;
    // One transaction holds all 2500 inserts. Without it they would be committed one by one, which
    // is far slower on a file.
    fixture.db().beginImmediate();
    addLinks(fixture, 2500);  // more than one read-ahead block
    fixture.db().commit();
    Recordset links(fixture.db(), kLink);
    links.open();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 1"));
    QCOMPARE(links.AbsolutePosition(), 0);

    const QStringList walked = walk(links);
    QCOMPARE(walked.size(), 2500);
    QCOMPARE(links.AbsolutePosition(), 2499);
    // The jumps go backwards and forwards and touch both sides of 1024, so a row must be right
    // whichever part of the table was read before it. For k = 1300 the record is "link 1301" with
    // the path "/p/1301". The list has to end with 1, because the checks after the loop expect
    // position 1 and "link 2".
    for (qsizetype k : {2499, 0, 1024, 1023, 2048, 1300, 1}) {
        links.setAbsolutePosition(k);
        QCOMPARE(links.AbsolutePosition(), k);
        QCOMPARE(links.field(kDesc), walked[k]);
        QCOMPARE(links.field(kPath), QStringLiteral("/p/%1").arg(k + 1));
    }
    QVERIFY_THROWS_EXCEPTION(Error, links.setAbsolutePosition(-1));
    QVERIFY_THROWS_EXCEPTION(Error, links.setAbsolutePosition(2500));
    QCOMPARE(links.AbsolutePosition(), 1);  // a failed positioning leaves the current record

    // Field names are found whatever their case, as the store's two "desc" fields are.
    QCOMPARE(links.field(QStringLiteral("DESC")), QStringLiteral("link 2"));
    QVERIFY_THROWS_EXCEPTION(Error, links.field(QStringLiteral("nofield")));
}

void TestRecordset::appendsComeAtTheEnd() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    links.open();
    links.setAbsolutePosition(1);
    links.AddNew();
    links.setField(kDesc, QStringLiteral("new"));
    // While the append is pending, field() gives the value just set, not that of the record at
    // position 1.
    QCOMPARE(links.field(kDesc), QStringLiteral("new"));
    links.Update();
    QCOMPARE(links.AbsolutePosition(), 1);  // the record current before AddNew stays current
    QCOMPARE(links.field(kDesc), QStringLiteral("link 2"));
    QCOMPARE(walk(links), (QStringList{"link 1", "link 2", "link 3", "new"}));
    // The walk left the appended record current, and its path was never given a value.
    QCOMPARE(links.field(kPath), QString());  // a field never set reads as empty text
}

// After its own Delete a record set has no current record: reading and asking for the position
// fail until a move makes another record current. The deleted key leaves the set, so the count
// falls from 3 to 2.
void TestRecordset::deleteThenMoveLast() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    links.open();
    links.setAbsolutePosition(1);
    links.Delete();
    QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    QVERIFY_THROWS_EXCEPTION(Error, links.AbsolutePosition());
    links.MoveLast();
    QCOMPARE(links.RecordCount(), 2);
    QCOMPARE(links.field(kDesc), QStringLiteral("link 3"));
    QCOMPARE(walk(links), (QStringList{"link 1", "link 3"}));

    // Deletes the two remaining records, one from the end and one from the start, to reach the
    // empty state by deletion. It must then behave like a table that was empty when opened.
    links.MoveLast();
    links.Delete();
    links.MoveFirst();
    links.Delete();
    QCOMPARE(links.RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(Error, links.MoveLast());
    QCOMPARE(fixture.rows(kLink, {kDesc}).size(), 0u);
}

// Two record sets on one connection each keep their own keys and add only their own appends. The
// rows get the keys 1, 2, 3 ("theirs") and 4 ("mine"), so mine walks 1, 2, 4 and theirs walks 1,
// 2, 3.
void TestRecordset::anotherRecordsetsAppendIsUnseen() {
    StoreFixture fixture;
    addLinks(fixture, 2);
    Recordset mine(fixture.db(), kLink);
    Recordset theirs(fixture.db(), kLink);
    mine.open();
    theirs.open();
    theirs.AddNew();
    theirs.setField(kDesc, QStringLiteral("theirs"));
    theirs.Update();
    QCOMPARE(walk(mine), (QStringList{"link 1", "link 2"}));
    mine.AddNew();
    mine.setField(kDesc, QStringLiteral("mine"));
    mine.Update();
    QCOMPARE(walk(mine), (QStringList{"link 1", "link 2", "mine"}));
    QCOMPARE(walk(theirs), (QStringList{"link 1", "link 2", "theirs"}));

    // Opening again takes the keys afresh, in the order of the table: "theirs" has key 3 and comes
    // before "mine" with key 4, whichever was known here first.
    mine.open();
    QCOMPARE(walk(mine), (QStringList{"link 1", "link 2", "theirs", "mine"}));
}

void TestRecordset::keysReadAtTheFirstNeedAreThoseOfTheOpening_data() {
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("theirs");  // another program's write after the opening
    QTest::addColumn<bool>("mine");       // then an append of this record set's own
    QTest::addColumn<QStringList>("walked");
    const QString append = QStringLiteral("INSERT INTO link (\"Desc\") VALUES ('theirs')");
    QTest::newRow("appended elsewhere") << 2 << append << false << QStringList{"link 1", "link 2"};
    QTest::newRow("appended elsewhere, then here")
        << 2 << append << true << QStringList{"link 1", "link 2", "mine"};
    // The other program's row gets key 1 and the own append key 2. Only the second belongs to the
    // record set, although it was opened on an empty table.
    QTest::newRow("empty at the opening") << 0 << append << true << QStringList{"mine"};
    // A row that goes before the keys are first needed is simply absent, so one record is left. If
    // the keys had been read already, the count would stay and the read would fail instead, as the
    // test of the other record set's delete shows.
    QTest::newRow("deleted elsewhere")
        << 2 << "DELETE FROM link WHERE rowid = 1" << false << QStringList{"link 2"};
    // The store gives the new row the key the deleted last row had.
    QTest::newRow("appended here after the last row went")
        << 2 << "DELETE FROM link WHERE rowid = 2" << true << QStringList{"link 1", "mine"};
}

// Covers the time between open() and the first use of the keys. Whatever is appended elsewhere in
// that time must stay out, and an append made here must appear exactly once, even when it takes a
// key that was in use at the opening.
void TestRecordset::keysReadAtTheFirstNeedAreThoseOfTheOpening() {
    QFETCH(int, links);
    QFETCH(QString, theirs);
    QFETCH(bool, mine);
    QFETCH(QStringList, walked);
    StoreFixture fixture;
    addLinks(fixture, links);
    Recordset records(fixture.db(), kLink);
    // Nothing may be read or counted between this call and the write of the other connection. Such
    // a call would need the keys at once, and the case under test would be gone.
    records.open();
    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec(theirs.toStdString());
    if (mine) {
        records.AddNew();
        records.setField(kDesc, QStringLiteral("mine"));
        records.Update();
    }
    QCOMPARE(walk(records), walked);
    QCOMPARE(records.RecordCount(), walked.size());
    // Only now does the foreign append count: in the first row of the data the count goes from 2
    // to 3, the number of rows in the store.
    records.Requery();
    QCOMPARE(records.RecordCount(), static_cast<qsizetype>(fixture.rows(kLink, {kDesc}).size()));
}

// A delete by another record set does not shorten this one. The key stays as a gap: the count is
// still 3 and moving over it works, but reading or editing it raises an Error.
void TestRecordset::anotherRecordsetsDeleteFailsOnRead() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset mine(fixture.db(), kLink);
    Recordset theirs(fixture.db(), kLink);
    mine.open();
    theirs.open();
    // This read matters for the test: with the row already in memory, the failure below shows that
    // old values are not served for a row that has gone.
    QCOMPARE(mine.field(kDesc), QStringLiteral("link 1"));  // read ahead before the delete
    theirs.Delete();
    QVERIFY_THROWS_EXCEPTION(Error, mine.field(kDesc));
    QVERIFY_THROWS_EXCEPTION(Error, mine.Edit());
    QCOMPARE(mine.RecordCount(), 3);
    mine.MoveNext();
    QCOMPARE(mine.field(kDesc), QStringLiteral("link 2"));
}

void TestRecordset::anotherRecordsetsEditIsSeenAfterReadAhead() {
    StoreFixture fixture;
    // Position 5 is near the record read first, so its row may already be in memory when the other
    // record set changes it.
    addLinks(fixture, 300);
    Recordset mine(fixture.db(), kLink);
    Recordset theirs(fixture.db(), kLink);
    mine.open();
    theirs.open();
    QCOMPARE(mine.field(kDesc), QStringLiteral("link 1"));
    theirs.setAbsolutePosition(5);
    theirs.Edit();
    theirs.setField(kDesc, QStringLiteral("edited"));
    theirs.Update();
    QCOMPARE(theirs.field(kDesc), QStringLiteral("edited"));
    mine.setAbsolutePosition(5);
    QCOMPARE(mine.field(kDesc), QStringLiteral("edited"));

    // An edit of its own is seen at once, and nothing else of the block changes.
    mine.Edit();
    mine.setField(kPath, QStringLiteral("/moved"));
    mine.Update();
    QCOMPARE(mine.field(kPath), QStringLiteral("/moved"));
    QCOMPARE(mine.field(kDesc), QStringLiteral("edited"));
    // The neighbour must keep its own values after the save: position 6 is "link 7", so its path
    // is "/p/7".
    mine.setAbsolutePosition(6);
    QCOMPARE(mine.field(kPath), QStringLiteral("/p/7"));
}

// Texts that would be damaged or run as SQL if they were pasted into a statement, and texts that
// trimming, line-end conversion or a wrong encoding would change.
void TestRecordset::fieldsAreStoredExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" ''");
    QTest::newRow("sql words") << QStringLiteral("x'); DROP TABLE link; --");
    QTest::newRow("identifier") << QStringLiteral("\"Desc\" FROM link WHERE 1=1");
    QTest::newRow("non-ascii") << QStringLiteral("Ærø – 日本語 ‘q’ \U0001F600");
    QTest::newRow("blanks") << QStringLiteral("  two   blanks  ");
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\n");
    QTest::newRow("empty") << QString();
    QTest::newRow("windows path") << QStringLiteral("C:\\taskerel\\a b\\c.txt");
    QTest::newRow("long") << QString(5000, u'w');
}

void TestRecordset::fieldsAreStoredExactly() {
    QFETCH(QString, text);
    StoreFixture fixture;
    {
        Recordset links(fixture.db(), kLink);
        links.open();
        links.AddNew();
        links.setField(kDesc, text);
        links.setField(kPath, text);
        links.Update();
    }
    Recordset again(fixture.db(), kLink);
    again.open();
    QCOMPARE(again.field(kDesc), text);
    QCOMPARE(again.field(kPath), text);
    // A second way of reading, past the Recordset, so that a mistake made alike in its writing and
    // reading would still show. The table must also have survived the "DROP TABLE" text.
    const auto stored = fixture.rows(kLink, {kDesc});
    QCOMPARE(stored.size(), 1u);
    QCOMPARE(stored.front().front(), text);
    QVERIFY(fixture.db().tableExists(kLink));
}

// fieldBytes() gives the bytes as the store holds them, or no value while an edit is pending. In
// the comparisons value_or() turns a missing value into an empty view, which then differs from the
// expected bytes and fails the check.
void TestRecordset::bytesAreTheStoresOwn() {
    StoreFixture fixture;
    const QString path = QStringLiteral("/Ærø/日本語 file.txt");
    fixture.addLink(QStringLiteral("first"), path, QStringLiteral("1"));
    fixture.addLink(QStringLiteral("second"), QStringLiteral("/p/2"), QStringLiteral("2"));
    Recordset links(fixture.db(), kLink);
    links.setReadAhead(Recordset::kWholeTable);
    links.open();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), path.toUtf8());

    // While an edit is pending there are no bytes of the store's; once it is saved, the row
    // the store gave back.
    links.Edit();
    links.setField(kPath, QStringLiteral("/moved"));
    QVERIFY(!links.fieldBytes(kPath).has_value());
    links.Update();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), QByteArrayView("/moved"));
    QCOMPARE(links.field(kPath), QStringLiteral("/moved"));
    QCOMPARE(links.fieldBytes(kDesc).value_or(QByteArrayView()), QByteArrayView("first"));
    links.MoveNext();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), QByteArrayView("/p/2"));

    // Bytes that are no UTF-8 are written as they are, by an edit and by an append, and read
    // back so by this record set and by another program.
    const QByteArray latin1("/caf\xe9.txt");
    links.Edit();
    links.setFieldBytes(kPath, latin1);
    links.Update();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), latin1);
    links.AddNew();
    links.setFieldBytes(kPath, latin1);
    links.setField(kDesc, QStringLiteral("third"));
    links.Update();
    {
        SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement same(other, "SELECT count(*) FROM link WHERE path = ?");
        // Bound as text, and SQLite never finds a text equal to a blob. The count of 2, one row
        // edited and one appended, therefore also shows that setFieldBytes() stored text.
        same.bind(1, latin1.toStdString());
        QVERIFY(same.executeStep());
        QCOMPARE(same.getColumn(0).getInt(), 2);
    }

    // A read of the whole table again gives the store's bytes of the saves.
    fixture.exec(kLink, QStringLiteral("UPDATE link SET dato = '5' WHERE rowid = 2"));
    links.MoveFirst();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), QByteArrayView("/moved"));
    links.MoveLast();
    QCOMPARE(links.fieldBytes(kPath).value_or(QByteArrayView()), latin1);
}

void TestRecordset::writesNeedAddNewOrEdit() {
    StoreFixture fixture;
    addLinks(fixture, 1);
    Recordset links(fixture.db(), kLink);
    links.open();
    QVERIFY_THROWS_EXCEPTION(Error, links.setField(kDesc, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Error, links.Update());
    links.Edit();
    links.setField(kDesc, QStringLiteral("x"));
    links.Update();
    // Update() ends the edit, so a further setField() needs a new Edit() first.
    QVERIFY_THROWS_EXCEPTION(Error, links.setField(kDesc, QStringLiteral("y")));
    QCOMPARE(fixture.single(kLink, kDesc), QStringLiteral("x"));

    // An edit that is never saved is dropped by a move or by CancelUpdate, not read back.
    links.Edit();
    links.setField(kDesc, QStringLiteral("unsaved"));
    links.MoveFirst();
    QCOMPARE(links.field(kDesc), QStringLiteral("x"));
    // The move has already dropped the edit, so there is nothing left to save.
    QVERIFY_THROWS_EXCEPTION(Error, links.Update());
    links.Edit();
    links.setField(kDesc, QStringLiteral("unsaved"));
    links.CancelUpdate();
    QCOMPARE(links.field(kDesc), QStringLiteral("x"));
}

// A save the store refuses must leave the append pending, so that the caller can correct the value
// and call Update() again.
void TestRecordset::failedSaveKeepsTheEditAndTheSqliteCode() {
    StoreFixture fixture;
    fixture.db().exec(QStringLiteral("CREATE TABLE guarded (v TEXT CHECK (v <> 'bad'))"));
    Recordset guarded(fixture.db(), QStringLiteral("guarded"));
    guarded.open();
    guarded.AddNew();
    guarded.setField(QStringLiteral("v"), QStringLiteral("bad"));
    try {
        guarded.Update();
        QFAIL("a refused value was saved");
    } catch (const Error& error) {
        // This is SQLite's extended code, which names the kind of constraint. The primary code
        // SQLITE_CONSTRAINT would not compare equal.
        QCOMPARE(error.sqliteCode(), SQLITE_CONSTRAINT_CHECK);
    }
    // Works without another AddNew(), which shows that the append is still pending. The single
    // "good" row in the table shows that the refused attempt left nothing behind.
    guarded.setField(QStringLiteral("v"), QStringLiteral("good"));
    guarded.Update();
    QCOMPARE(fixture.single(QStringLiteral("guarded"), QStringLiteral("v")),
             QStringLiteral("good"));
}

void TestRecordset::notificationsComeBeforeAndAfterMoves() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    QStringList events;
    // Both handlers are set before open(), since opening already reports a position. The second
    // one asks for AbsolutePosition(), so the new record must be current by the time it is called.
    links.onValidate = [&] { events << QStringLiteral("validate"); };
    links.onReposition = [&] { events << QStringLiteral("at %1").arg(links.AbsolutePosition()); };
    links.open();
    links.MoveNext();
    links.setAbsolutePosition(2);
    links.Edit();
    links.setField(kDesc, QStringLiteral("x"));
    links.Update();
    // Opening gives "at 0" with no validate before it. The two moves give a validate while the old
    // record is current and then the new position. Update() gives the last validate and no
    // reposition, and Edit() and setField() give nothing.
    QCOMPARE(events, (QStringList{"at 0", "validate", "at 1", "validate", "at 2", "validate"}));
}

void TestRecordset::savesAreOnDiskWhenUpdateReturns() {
    StoreFixture fixture;
    addLinks(fixture, 1);
    Recordset links(fixture.db(), kLink);
    links.open();
    links.Edit();
    links.setField(kDesc, QStringLiteral("saved"));
    links.Update();

    // A second connection, as another program would have, sees the save at once.
    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(other, "SELECT \"Desc\" FROM link");
    QVERIFY(query.executeStep());
    QCOMPARE(QString::fromUtf8(query.getColumn(0).getText()), QStringLiteral("saved"));
    // A transaction left open would keep the save from other connections and could still be rolled
    // back.
    QVERIFY(!fixture.db().inTransaction());
    // The setting belongs to a connection, not to the file, so it has to be asked of the fixture's
    // own handle. The second connection would report its own value.
    SQLite::Statement sync(fixture.db().handle(), "PRAGMA synchronous");
    QVERIFY(sync.executeStep());
    QCOMPARE(sync.getColumn(0).getInt(), 2);  // FULL
}

// A read statement that is not reset keeps its lock on the store. Reading, saving and reading
// again must each leave no such statement behind.
void TestRecordset::readsLeaveTheStoreFreeForOtherPrograms() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    links.open();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 1"));
    links.Edit();
    links.setField(kDesc, QStringLiteral("edited"));
    links.Update();
    QCOMPARE(links.field(kDesc), QStringLiteral("edited"));

    // Another program, which does not wait at all, can write the store at once.
    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    // With no waiting time set, a conflicting lock makes this throw at once instead of being
    // retried.
    other.exec("BEGIN EXCLUSIVE");
    other.exec("UPDATE link SET path = 'elsewhere'");
    other.exec("COMMIT");
}

// Values are written as text and SQLite converts them by the type the column was declared with.
// INTEGER turns "007" into 7 but keeps "7x" as text, REAL turns "2" into 2.0, and NUMERIC turns
// "1e2" into the integer 100. A column with no type keeps the text.
void TestRecordset::savedFieldReadsBackAsTheStoreKeepsIt_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("text") << "TEXT"
                          << "007"
                          << "007";
    QTest::newRow("no type") << ""
                             << "007"
                             << "007";
    QTest::newRow("integer") << "INTEGER"
                             << "007"
                             << "7";
    QTest::newRow("integer, not a number") << "INTEGER"
                                           << "7x"
                                           << "7x";
    QTest::newRow("real") << "REAL"
                          << "2"
                          << "2.0";
    QTest::newRow("numeric") << "NUMERIC"
                             << "1e2"
                             << "100";
}

void TestRecordset::savedFieldReadsBackAsTheStoreKeepsIt() {
    QFETCH(QString, type);
    QFETCH(QString, written);
    QFETCH(QString, read);
    StoreFixture fixture;
    // The typed field comes after another, where a save's RETURNING would give SQLite's own
    // value back with no regard to the field's type.
    fixture.db().exec(QStringLiteral("CREATE TABLE typed (other TEXT, n %1); "
                                     "INSERT INTO typed VALUES ('a', 1), ('b', 2)")
                          .arg(type));
    Recordset typed(fixture.db(), QStringLiteral("typed"));
    typed.open();
    QCOMPARE(typed.field(QStringLiteral("other")), QStringLiteral("a"));  // read ahead
    typed.Edit();
    typed.setField(QStringLiteral("n"), written);
    typed.Update();
    // The record set must give the converted value, not the text it was handed: "007" in an
    // INTEGER field reads back as "7".
    QCOMPARE(typed.field(QStringLiteral("n")), read);
    // For more than one row single() gives the number of rows as text, so this checks that the
    // save added no row and removed none.
    QCOMPARE(fixture.single(QStringLiteral("typed"), QStringLiteral("other")),
             QStringLiteral("<2 rows>"));
}

void TestRecordset::anotherProgramsCommitIsSeenByTheNextRead_data() {
    QTest::addColumn<qsizetype>("readAhead");
    QTest::addColumn<bool>("inWriteTransaction");
    // The values are given as qsizetype because Qt Test requires the type of the column exactly; a
    // plain 256 would be an int.
    QTest::newRow("blocks") << qsizetype(256) << false;
    QTest::newRow("whole table") << Recordset::kWholeTable << false;
    QTest::newRow("blocks, write transaction begun after the commit") << qsizetype(256) << true;
    QTest::newRow("whole table, write transaction begun after the commit")
        << Recordset::kWholeTable << true;
}

// Rows already in memory must not outlive a commit by another connection. This has to hold for
// both ways of reading ahead, and also when this connection begins a write transaction between
// that commit and its next read.
void TestRecordset::anotherProgramsCommitIsSeenByTheNextRead() {
    QFETCH(qsizetype, readAhead);
    QFETCH(bool, inWriteTransaction);
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    links.setReadAhead(readAhead);
    links.open();
    // Walking first brings the three rows into memory, so the reads after the foreign commit would
    // be wrong if they were answered from there.
    QCOMPARE(walk(links), (QStringList{"link 1", "link 2", "link 3"}));
    links.setAbsolutePosition(1);
    QCOMPARE(links.field(kDesc), QStringLiteral("link 2"));

    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE link SET \"Desc\" = 'changed elsewhere' WHERE rowid = 2");
    other.exec("UPDATE link SET \"Desc\" = 'first, changed' WHERE rowid = 1");
    other.exec("DELETE FROM link WHERE rowid = 3");
    if (inWriteTransaction) {
        fixture.db().beginImmediate();
    }
    // A record set that stands still, as the flags record under a blinking caption does.
    QCOMPARE(links.field(kDesc), QStringLiteral("changed elsewhere"));
    // The move to the deleted row succeeds, since its key is still in the set. Only reading it
    // fails.
    links.MoveNext();
    QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    links.MoveFirst();
    QCOMPARE(links.field(kDesc), QStringLiteral("first, changed"));
    QCOMPARE(links.RecordCount(), 3);  // the keys stay those of the opening
    // The transaction has to end before the other connection writes again, as that one does not
    // wait for a lock and would fail.
    if (inWriteTransaction) {
        fixture.db().commit();
    }
    other.exec("UPDATE link SET \"Desc\" = 'again' WHERE rowid = 1");
    // A second foreign commit must be noticed as well as the first, also after a write transaction
    // of this connection.
    QCOMPARE(links.field(kDesc), QStringLiteral("again"));
}

void TestRecordset::writesOfTheConnectionItselfAreSeen_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("desc");  // empty: the record is gone
    QTest::newRow("plain SQL edit") << "UPDATE link SET \"Desc\" = 'edited' WHERE rowid = 1"
                                    << "edited";
    // SQLite may empty a table without visiting the rows when a DELETE has no WHERE, and its
    // update hook is then not called for them. Noticing changes row by row would miss this case.
    QTest::newRow("every row deleted at once") << "DELETE FROM link"
                                               << "";
    QTest::newRow("table dropped") << "DROP TABLE link"
                                   << "";
    // The new table has the same name and the same fields but no rows, so key 1 must be found
    // missing although the table exists.
    QTest::newRow("table made again")
        << "DROP TABLE link; CREATE TABLE link (Desc, path, dato, tid)"
        << "";
}

void TestRecordset::writesOfTheConnectionItselfAreSeen() {
    QFETCH(QString, sql);
    QFETCH(QString, desc);
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    // With the whole table in memory, a read that missed the change would still find "link 1"
    // there.
    links.setReadAhead(Recordset::kWholeTable);
    links.open();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 1"));
    fixture.db().exec(sql);
    if (desc.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    } else {
        QCOMPARE(links.field(kDesc), desc);
    }
}

void TestRecordset::savesUndoneByARollbackAreNotReadBack() {
    StoreFixture fixture;
    addLinks(fixture, 2);
    Recordset links(fixture.db(), kLink);
    links.open();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 1"));
    fixture.db().beginImmediate();
    links.Edit();
    links.setField(kDesc, QStringLiteral("undone"));
    links.Update();
    // Inside the transaction the save is read back as usual; the rollback then takes it from the
    // store, and any copy kept in memory has to go with it.
    QCOMPARE(links.field(kDesc), QStringLiteral("undone"));
    fixture.db().rollback();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 1"));
}

void TestRecordset::requeryTakesTheTableAsItStands() {
    StoreFixture fixture;
    addLinks(fixture, 3);
    Recordset links(fixture.db(), kLink);
    int repositions = 0;
    links.onReposition = [&] { ++repositions; };
    links.open();
    links.MoveLast();
    QCOMPARE(links.field(kDesc), QStringLiteral("link 3"));

    SQLite::Database other(fixture.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("DELETE FROM link WHERE rowid = 2");
    // The highest key is still 3 after the delete, so this row gets key 4 and comes last.
    other.exec("INSERT INTO link (\"Desc\") VALUES ('appended elsewhere')");
    other.exec("UPDATE link SET \"Desc\" = 'edited elsewhere' WHERE rowid = 3");
    // The keys stay as opened until asked again.
    links.setAbsolutePosition(1);
    QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    // open() and the moves have already been reported. Starting from 0 again shows that Requery()
    // reports one reposition, to the first record.
    repositions = 0;
    links.Requery();
    QCOMPARE(repositions, 1);
    QCOMPARE(links.AbsolutePosition(), 0);
    // The count is 3 before and after, one row gone and one added, so only the walk below proves
    // that the keys were taken anew: 1, 3, 4 in place of 1, 2, 3.
    QCOMPARE(links.RecordCount(), 3);
    QCOMPARE(walk(links), (QStringList{"link 1", "edited elsewhere", "appended elsewhere"}));

    other.exec("DELETE FROM link");
    // Requery() on a table that has become empty does not fail. It leaves a record set with no
    // current record.
    links.Requery();
    QCOMPARE(links.RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(Error, links.field(kDesc));
    QVERIFY_THROWS_EXCEPTION(Error, links.MoveFirst());
}

void TestRecordset::fieldNamesAreMatchedAsTheStoreMatchesThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");  // empty: there is no such field
    QTest::newRow("as made") << "Desc"
                             << "d";
    QTest::newRow("upper case") << "DESC"
                                << "d";
    QTest::newRow("mixed case") << "pAtH"
                                << "p";
    QTest::newRow("other letters keep their case") << "ünï"
                                                   << "small";
    QTest::newRow("capital other letters") << "Ünï"
                                           << "capital";
    // "dat" and "datoo" are one letter shorter and one longer than the field "dato", so a match on
    // the beginning alone would wrongly find it.
    QTest::newRow("unknown") << "dat"
                             << "";
    QTest::newRow("longer") << "datoo"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRecordset::fieldNamesAreMatchedAsTheStoreMatchesThem() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    StoreFixture fixture;
    // The store folds the case of ASCII letters only: "Ü" and "ü" are two names.
    fixture.db().exec(
        QStringLiteral("CREATE TABLE named (Desc, path, dato, \"Ünï\", \"ünï\");"
                       "INSERT INTO named VALUES ('d', 'p', '7', 'capital', 'small')"));
    Recordset named(fixture.db(), QStringLiteral("named"));
    named.open();
    if (value.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(Error, named.field(name));
    } else {
        QCOMPARE(named.field(name), value);
    }
}

// fromRawData() copies nothing, so both names have the same address and the same length while
// their text differs. Remembering a looked-up field by address and length would answer the second
// call with the path "/p/1" instead of the dato "1".
void TestRecordset::fieldNameInAReusedBufferIsLookedUpAgain() {
    StoreFixture fixture;
    addLinks(fixture, 1);
    Recordset links(fixture.db(), kLink);
    links.open();
    // A name whose text lies in a buffer that later holds another name of the same length.
    std::array<char16_t, 4> buffer = {u'p', u'a', u't', u'h'};
    // Makes a new QString over the buffer at each call. The buffer must outlive it, and here the
    // string lasts only for the comparison it is used in.
    const auto name = [&] {
        return QString::fromRawData(reinterpret_cast<const QChar*>(buffer.data()), 4);
    };
    QCOMPARE(links.field(name()), QStringLiteral("/p/1"));
    buffer = {u'd', u'a', u't', u'o'};
    QCOMPARE(links.field(name()), QStringLiteral("1"));
}

// Gives the program a main() with a QCoreApplication, so the tests need no display. The moc output
// is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
