/*
 * Tests how the program finds, opens, completes and refuses its SQLite store, and checks two small
 * helpers: the slot array and the reading of numbers from text. Most store tests build a file in a
 * fresh temporary folder with the sqlite3 tool, keep its bytes, call store::openStore and then
 * compare bytes, tables or the StoreError message. The byte comparison carries the main rule: a
 * store that is complete or refused must stay exactly as it was, while a missing table or single
 * record is added. The sqlite3 tool must be installed for the tests that build their stores with
 * it.
 */
#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "store/NumericValue.h"
#include "store/SlotArray.h"
#include "store/Store.h"
#include "support/StoreFixture.h"

using store::StoreError;
using testsupport::Row;

namespace {

// Gives a marker text when the file cannot be opened, so that a vanished or locked file is not
// mistaken for an empty one.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes a store with the sqlite3 tool, as an operator's own tools would.
void sqliteTool(const QString& file, const QString& script) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file});
    QVERIFY2(tool.waitForStarted(), "the sqlite3 tool is not installed");
    tool.write(script.toUtf8());
    // Closing the channel gives the tool its end of input. Without it sqlite3 would keep waiting
    // for more statements and waitForFinished() would run into its time limit.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
}

// A complete store that differs on purpose from one the program makes: link has typed fields and a
// fifth one, notes is a table of its own, and the records in ops (3, 2, 2) and temp (2) are not
// the first values 6, 1, 1 and 1. A test can therefore tell a kept record from one written anew.
const QString kFullStore = QStringLiteral(
    "CREATE TABLE link (Desc VARCHAR(50), path TEXT, dato INTEGER, tid TEXT, extra BLOB);"
    "CREATE TABLE updates (desc TEXT, path TEXT, dato TEXT, tid TEXT);"
    "CREATE TABLE ops (SE, pou, bou);"
    "CREATE TABLE temp (ny TEXT);"
    "CREATE TABLE notes (anything);"
    "INSERT INTO link VALUES ('Board news', '/srv/bbs/news.txt', 1234, '01/02/26 10:11:12', x'00');"
    "INSERT INTO updates VALUES ('Board news', '/srv/bbs/news.txt', '1000', '01/02/26 10:11:12');"
    "INSERT INTO ops VALUES ('3', '2', '2');"
    "INSERT INTO temp VALUES ('2');"
    "INSERT INTO notes VALUES ('kept');");

// Runs a check as a user without the right to write other users' files: root writes
// read-only files, so a check of read-only stores run by root is run as "nobody" instead.
bool asUnprivilegedUser(const std::function<bool()>& check) {
#ifdef Q_OS_UNIX
    if (geteuid() == 0) {
        // The child starts with a copy of this process, so the check can use everything it
        // captured by reference. Nothing it changes in memory comes back; the answer travels in
        // the exit status alone.
        const pid_t child = fork();
        if (child == 0) {
            // The group has to go first: once setuid() has given up root, setgid() would no longer
            // be permitted. If either call fails, the check is not run and the answer is false.
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            // Leaving with _exit() keeps the child from returning into the test, where it would
            // run the rest of the suite a second time and delete the temporary folder the parent
            // still uses.
            _exit(dropped && check() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal, such as a crash within the check, counts as a failed check,
        // because WIFEXITED is false for it.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
#endif
    return check();
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data is no test itself: it fills the table for the test of the same name, which then runs once
// per row, so the two names must be changed together.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void placeIsUnderTheUsersDataFolder();
    void noFileMakesTheStoreWithItsFolders();
    void storeMadeByTheSqliteToolIsUsedAsItIs();
    void missingTableIsMade_data();
    void missingTableIsMade();
    void missingSingleRecordIsMade();
    void missingFieldIsReported();
    void tablesAndFieldsInAnotherCaseAreFound_data();
    void tablesAndFieldsInAnotherCaseAreFound();
    void tablesMustTakeTheProgramsRecords_data();
    void tablesMustTakeTheProgramsRecords();
    void slotArrayRefusesSlotsBelowOne();
    void nameOfATableTakenByAnotherKind_data();
    void nameOfATableTakenByAnotherKind();
    void nonDatabaseIsLeftUntouched_data();
    void nonDatabaseIsLeftUntouched();
    void readOnlyStoreIsRefusedUntouched_data();
    void readOnlyStoreIsRefusedUntouched();
    void numericValue_data();
    void numericValue();
};

void TestStore::placeIsUnderTheUsersDataFolder() {
    // In test mode QStandardPaths answers with a separate location for tests, so it is switched
    // off to compare against the user's real data folder. Only the path is compared here; the test
    // opens no store at it.
    QStandardPaths::setTestModeEnabled(false);
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/taskerel/morvick30/data.mdb");
    QCOMPARE(store::storePath(), expected);
}

void TestStore::noFileMakesTheStoreWithItsFolders() {
    QTemporaryDir dir;
    // Neither of the two folders exists yet in the temporary folder, so openStore() has to make
    // them before it can make the file.
    const QString path = dir.filePath(QStringLiteral("taskerel/morvick30/data.mdb"));
    auto db = store::openStore(path);
    QVERIFY(QFileInfo(path).isFile());
    for (const QString table : {"link", "updates", "ops", "temp"}) {
        QVERIFY2(db->tableExists(table), qPrintable(table));
    }
    QCOMPARE(db->columnNames(QStringLiteral("link")), (QStringList{"Desc", "path", "dato", "tid"}));
    QCOMPARE(db->columnNames(QStringLiteral("updates")),
             (QStringList{"desc", "path", "dato", "tid"}));
    // Gives up the first connection, so that the bytes are read from a closed store and the second
    // opening starts from the file alone.
    db.reset();

    // Opening it again finds it complete and changes nothing.
    const QByteArray before = fileBytes(path);
    auto again = store::openStore(path);
    QCOMPARE(fileBytes(path), before);
    // Flattens the result into one list, record after record and field after field. A single
    // record 6, 1, 1 and three records of one field would look alike, so the expected lists rely
    // on the fields named in the query.
    auto rowsOf = [&](const QString& sql) {
        SQLite::Statement query(again->handle(), sql.toStdString());
        QStringList values;
        while (query.executeStep()) {
            for (int i = 0; i < query.getColumnCount(); ++i) {
                values << QString::fromUtf8(query.getColumn(i).getText());
            }
        }
        return values;
    };
    // These are the records a new store starts with: one in ops and one in temp, while link and
    // updates start empty.
    QCOMPARE(rowsOf(QStringLiteral("SELECT SE, pou, bou FROM ops")), (QStringList{"6", "1", "1"}));
    QCOMPARE(rowsOf(QStringLiteral("SELECT ny FROM temp")), QStringList{"1"});
    QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM link")), QStringList{"0"});
    QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM updates")), QStringList{"0"});
}

void TestStore::storeMadeByTheSqliteToolIsUsedAsItIs() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    sqliteTool(path, kFullStore);
    const QByteArray before = fileBytes(path);
    auto db = store::openStore(path);
    QCOMPARE(fileBytes(path), before);
    // Five fields, because the additional "extra" is still there beside the four that the program
    // makes itself.
    QCOMPARE(db->columnNames(QStringLiteral("link")).size(), 5);
    QVERIFY(db->tableExists(QStringLiteral("notes")));
}

// firstValues is what the newly made table must hold, its fields joined by blanks. It is empty for
// link and updates, which are made without a record.
void TestStore::missingTableIsMade_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("firstValues");
    QTest::newRow("link") << "link"
                          << "";
    QTest::newRow("updates") << "updates"
                             << "";
    QTest::newRow("ops") << "ops"
                         << "6 1 1";
    QTest::newRow("temp") << "temp"
                          << "1";
}

void TestStore::missingTableIsMade() {
    QFETCH(QString, missing);
    QFETCH(QString, firstValues);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    // The table is dropped after the full script has run, so the store lacks exactly one table and
    // the others still hold their records.
    sqliteTool(path, kFullStore + QStringLiteral("DROP TABLE %1;").arg(missing));
    auto db = store::openStore(path);
    QVERIFY(db->tableExists(missing));

    // Joins all the values of a table with blanks. The blob x'00' in link.extra is read as a C
    // string and ends at its zero byte, which gives an empty last value; that is why the text
    // expected for link ends in a blank.
    auto dump = [&](const QString& table) {
        SQLite::Statement query(db->handle(),
                                QStringLiteral("SELECT * FROM %1").arg(table).toStdString());
        QStringList values;
        while (query.executeStep()) {
            for (int i = 0; i < query.getColumnCount(); ++i) {
                values << QString::fromUtf8(query.getColumn(i).getText());
            }
        }
        return values.join(u' ');
    };
    QCOMPARE(dump(missing), firstValues);
    // The tables that were there keep what they held.
    const QHash<QString, QString> kept = {
        {"link", QStringLiteral("Board news /srv/bbs/news.txt 1234 01/02/26 10:11:12 ")},
        {"updates", "Board news /srv/bbs/news.txt 1000 01/02/26 10:11:12"},
        {"ops", "3 2 2"},
        {"temp", "2"},
        {"notes", "kept"}};
    // The table that was dropped is skipped, as its new content has been compared above. The
    // program's own tables and the foreign table notes are all held to their old values.
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it.key() != missing) {
            QCOMPARE(dump(it.key()), it.value());
        }
    }
}

// Here the tables ops and temp exist but are empty, which is a different case from a missing
// table: just the record has to be added.
void TestStore::missingSingleRecordIsMade() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    sqliteTool(path, kFullStore + QStringLiteral("DELETE FROM ops; DELETE FROM temp;"));
    auto db = store::openStore(path);
    // Joining the fields with || turns 6, 1, 1 into "611". A NULL in any of them would make the
    // whole result NULL, so one comparison covers all three.
    SQLite::Statement ops(db->handle(), "SELECT SE || pou || bou FROM ops");
    QVERIFY(ops.executeStep());
    QCOMPARE(QString::fromUtf8(ops.getColumn(0).getText()), QStringLiteral("611"));
    // A second step without a row proves that exactly one record was added.
    QVERIFY(!ops.executeStep());
    SQLite::Statement temp(db->handle(), "SELECT ny FROM temp");
    QVERIFY(temp.executeStep());
    QCOMPARE(QString::fromUtf8(temp.getColumn(0).getText()), QStringLiteral("1"));
    SQLite::Statement links(db->handle(), "SELECT count(*) FROM link");
    QVERIFY(links.executeStep());
    QCOMPARE(links.getColumn(0).getInt(), 1);
}

// The store lacks the field link.dato and also three whole tables. The unchanged bytes at the end
// show that the missing field is reported before any of those tables is added.
void TestStore::missingFieldIsReported() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    sqliteTool(path, QStringLiteral("CREATE TABLE link (Desc, path, tid);"));
    const QByteArray before = fileBytes(path);
    try {
        store::openStore(path);
        QFAIL("a store without link.dato was taken");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("\"dato\"")), qPrintable(error.message()));
    }
    QCOMPARE(fileBytes(path), before);
}

void TestStore::tablesAndFieldsInAnotherCaseAreFound_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("tables in capitals") << QStringLiteral(
        "CREATE TABLE LINK (Desc, path, dato, tid); CREATE TABLE UPDATES (desc, path, dato, tid);"
        "CREATE TABLE OPS (SE, pou, bou); CREATE TABLE TEMP (ny);");
    QTest::newRow("tables capitalised") << QStringLiteral(
        "CREATE TABLE Link (Desc, path, dato, tid); CREATE TABLE Updates (desc, path, dato, tid);"
        "CREATE TABLE Ops (SE, pou, bou); CREATE TABLE Temp (ny);");
    // SQLite compares table and field names without regard to the case of ASCII letters, so tables
    // like these cannot be given a second table in the usual spelling; the store must find the
    // ones that are there.
    QTest::newRow("fields in other cases") << QStringLiteral(
        "CREATE TABLE link (DESC, PATH, Dato, TiD); CREATE TABLE updates (Desc, Path, DATO, tid);"
        "CREATE TABLE ops (se, POU, Bou); CREATE TABLE temp (NY);");
}

void TestStore::tablesAndFieldsInAnotherCaseAreFound() {
    QFETCH(QString, script);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    // ops and temp get their single records here, so nothing is left to add and the file must keep
    // its bytes.
    sqliteTool(path, script + QStringLiteral(
                                  "INSERT INTO link VALUES ('news', '/bbs/news.txt', '12', 't');"
                                  "INSERT INTO ops VALUES ('3', '2', '2');"
                                  "INSERT INTO temp VALUES ('2');"));
    const QByteArray before = fileBytes(path);
    auto db = store::openStore(path);
    QCOMPARE(fileBytes(path), before);
    // Reads through Recordset with the program's own spelling, which shows that not just the
    // opening but also later access by field name copes with the other case.
    platform::db::Recordset links(*db, QStringLiteral("link"));
    platform::db::Recordset flags(*db, QStringLiteral("temp"));
    links.open();
    flags.open();
    QCOMPARE(links.field(QStringLiteral("Desc")), QStringLiteral("news"));
    QCOMPARE(links.field(QStringLiteral("dato")), QStringLiteral("12"));
    QCOMPARE(flags.field(QStringLiteral("ny")), QStringLiteral("2"));
}

void TestStore::tablesMustTakeTheProgramsRecords_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("table");  // empty: the store is taken
    QTest::addColumn<QString>("field");
    const QString link = QStringLiteral("CREATE TABLE link (Desc, path, dato, tid);");
    const QString updates = QStringLiteral("CREATE TABLE updates (desc, path, dato, tid);");
    const QString ops = QStringLiteral("CREATE TABLE ops (SE, pou, bou);");
    const QString temp = QStringLiteral("CREATE TABLE temp (ny);");
    const QString opsRecord = QStringLiteral("INSERT INTO ops VALUES ('6', '1', '1');");
    const QString tempRecord = QStringLiteral("INSERT INTO temp VALUES ('1');");
    const QString records = opsRecord + tempRecord;
    // A record that leaves these fields out is still accepted: note becomes NULL, seen takes its
    // default 0, and a CHECK whose result is NULL, as for kind, does not count as broken.
    QTest::newRow("extra nullable and defaulted fields")
        << link + ops + temp + records +
               QStringLiteral(
                   "CREATE TABLE updates (desc, path, dato, tid, note TEXT,"
                   " seen INTEGER NOT NULL DEFAULT 0, kind CHECK (kind IN ('a','b')));")
        << ""
        << "";
    // INTEGER affinity turns the text '6' into the number 6 before the CHECK looks at it, so text
    // that holds a number passes BETWEEN 0 AND 9.
    QTest::newRow("numbers in numeric fields")
        << updates + temp +
               QStringLiteral(
                   "CREATE TABLE link (Desc TEXT, path TEXT, dato INTEGER, tid TEXT);"
                   "CREATE TABLE ops (SE INTEGER CHECK (SE BETWEEN 0 AND 9), pou, bou);") +
               records
        << ""
        << "";
    // An insert that does not name seen would put NULL there, which NOT NULL refuses.
    QTest::newRow("not null without default")
        << link + ops + temp + records +
               QStringLiteral("CREATE TABLE updates (desc, path, dato, tid, seen NOT NULL);")
        << "updates"
        << "seen";
    // An empty text is what breaks this check; a length such as '1234' would pass. The refusal
    // expected here therefore depends on an empty dato being tried.
    QTest::newRow("check on a length")
        << updates + ops + temp + records +
               QStringLiteral("CREATE TABLE link (Desc, path, dato CHECK (dato <> ''), tid);")
        << "link"
        << "dato";
    // A STRICT table takes text in an INTEGER field only if it converts to a whole number without
    // loss, whereas the plain INTEGER field accepted further up stores other text as it is.
    QTest::newRow("strict integer length")
        << updates + ops + temp + records +
               QStringLiteral(
                   "CREATE TABLE link (Desc TEXT, path TEXT, dato INTEGER, tid TEXT) STRICT;")
        << "link"
        << "dato";
    // A STRICT BLOB field does not convert text, so it refuses the text '1' even though the record
    // already there holds the same character as the blob x'31'.
    QTest::newRow("strict blob flag")
        << link + updates + ops + opsRecord +
               QStringLiteral(
                   "CREATE TABLE temp (ny BLOB) STRICT; INSERT INTO temp VALUES (x'31');")
        << "temp"
        << "ny";
    // The record already in ops satisfies the check, so reading it shows nothing wrong. Just a
    // trial write of the program's own values brings the refusal to light.
    QTest::newRow("options as words")
        << link + updates + temp + tempRecord +
               QStringLiteral(
                   "CREATE TABLE ops (SE, pou CHECK (pou IN ('yes', 'no')), bou);"
                   "INSERT INTO ops VALUES ('6', 'yes', 'no');")
        << "ops"
        << "pou";
    // UNIQUE refuses a second record with the same path, so a single trial record in an empty
    // table would not show this.
    QTest::newRow("one record per file in the log")
        << link + ops + temp + records +
               QStringLiteral("CREATE TABLE updates (desc, path UNIQUE, dato, tid);")
        << "updates"
        << "path";
    // temp is missing while link refuses records. The store must be refused as a whole, without
    // temp being added first, which the byte comparison of the test would show.
    QTest::newRow("a missing table beside one that refuses")
        << updates + ops + opsRecord +
               QStringLiteral("CREATE TABLE link (Desc, path, dato CHECK (dato <> ''), tid);")
        << "link"
        << "dato";
    // ops is there but empty, so its first record has to be added, and that insert fails on since.
    QTest::newRow("missing record refused")
        << link + updates + temp + tempRecord +
               QStringLiteral("CREATE TABLE ops (SE, pou, bou, since NOT NULL);")
        << "ops"
        << "since";
}

void TestStore::tablesMustTakeTheProgramsRecords() {
    QFETCH(QString, script);
    QFETCH(QString, table);
    QFETCH(QString, field);
    // Tried as the store opens, and once the window is up, as a start does.
    for (const store::WritesTried when : {store::WritesTried::Now, store::WritesTried::Later}) {
        // A new folder and file for both rounds, so that the second is not affected by what the
        // first did.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.mdb"));
        sqliteTool(path, script);
        const QByteArray before = fileBytes(path);
        try {
            const auto db = store::openStore(path, when);
            // With WritesTried::Later the opening leaves the trial to this separate call. A
            // StoreError from either call ends in the same handler, so both ways must give the
            // same verdict.
            if (when == store::WritesTried::Later) {
                store::tryTheProgramsWrites(*db, path);
            }
            QVERIFY2(table.isEmpty(), "a store that refuses the program's records was taken");
        } catch (const StoreError& error) {
            // An empty table name in the row means that the store should be taken, so any error
            // here is a failure and its message is shown.
            QVERIFY2(!table.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("table \"%1\"").arg(table)),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("field \"%1\"").arg(field)),
                     qPrintable(error.message()));
        }
        // db has gone out of scope by now, so the closed file is compared. This holds for stores
        // that were taken as well: trying the writes must leave no trace in them, nor a journal
        // file beside them.
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.mdb"});
    }
}

// Slots count from 1. Setting slots 1 and 3 gives a size of 3 with slot 2 left unset, and a
// refused slot must change neither the size nor the values. The smallest qsizetype is among the
// refused ones because subtracting 1 from it to get an index would overflow.
void TestStore::slotArrayRefusesSlotsBelowOne() {
    store::SlotArray descriptions;
    descriptions.set(1, QStringLiteral("first"));
    descriptions.set(3, QStringLiteral("third"));
    for (const qsizetype slot :
         {qsizetype(0), qsizetype(-1), std::numeric_limits<qsizetype>::min()}) {
        QVERIFY_THROWS_EXCEPTION(platform::Error, descriptions.set(slot, QStringLiteral("wiped")));
        QCOMPARE(descriptions.at(slot), QString());
    }
    QCOMPARE(descriptions.size(), 3);
    QCOMPARE(descriptions.at(1), QStringLiteral("first"));
    QCOMPARE(descriptions.at(3), QStringLiteral("third"));
}

void TestStore::nameOfATableTakenByAnotherKind_data() {
    QTest::addColumn<QString>("script");  // beside the other three tables and their records
    QTest::addColumn<QString>("said");
    const QString others = QStringLiteral(
        "CREATE TABLE link (Desc, path, dato, tid); CREATE TABLE ops (SE, pou, bou);"
        "INSERT INTO ops VALUES ('6', '1', '1');");
    // The view offers the same four fields as the table would, so looking at field names alone
    // would not tell them apart.
    QTest::newRow("a view of the log")
        << others + QStringLiteral(
                        "CREATE TABLE log (desc, path, dato, tid);"
                        "CREATE TABLE temp (ny); INSERT INTO temp VALUES ('1');"
                        "CREATE VIEW updates AS SELECT * FROM log;")
        << "its \"updates\" is a view, not a table.";
    // In SQLite an index shares its names with the tables, so a table temp cannot be made beside
    // the index TEMP. The message uses the program's spelling, not the one in the file.
    QTest::newRow("an index named as the flags, in capitals")
        << others + QStringLiteral(
                        "CREATE TABLE updates (desc, path, dato, tid);"
                        "CREATE INDEX TEMP ON link (Desc);")
        << "its \"temp\" is an index, not a table.";
}

void TestStore::nameOfATableTakenByAnotherKind() {
    QFETCH(QString, script);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    sqliteTool(path, script);
    const QByteArray before = fileBytes(path);
    try {
        store::openStore(path);
        QFAIL("a store without the table was taken");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(said), qPrintable(error.message()));
    }
    QCOMPARE(fileBytes(path), before);
}

void TestStore::nonDatabaseIsLeftUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Just some notes, not a store at all.\n");
    // The length is passed because the bytes contain zeros, at which a QByteArray made from a
    // plain C string would end. Here 4 bytes, 15 characters and a closing zero make 20.
    QTest::newRow("old engine file")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096, '\x5a');
    // The first 16 bytes are the signature of a real SQLite file and what follows is not valid, so
    // a test of the signature alone would accept this file.
    QTest::newRow("damaged header")
        << QByteArray("SQLite format 3\x00", 16) + QByteArray(200, '\xff');
}

void TestStore::nonDatabaseIsLeftUntouched() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    {
        // The inner block closes the file, and so writes it out, before the store tries to open
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    try {
        store::openStore(path);
        QFAIL("a file that is no store was taken");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)),
                 qPrintable(error.message()));
        // SQLite has separate errors for a file that is no database and for a malformed one, so
        // either wording is accepted.
        QVERIFY2(error.message().contains(QStringLiteral("not a database")) ||
                     error.message().contains(QStringLiteral("damaged")),
                 qPrintable(error.message()));
    }
    QCOMPARE(fileBytes(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.mdb"});
}

// A writable file in a read-only folder counts as read-only too, since SQLite's rollback journal
// has to be created beside the database.
void TestStore::readOnlyStoreIsRefusedUntouched_data() {
    QTest::addColumn<bool>("fileReadOnly");
    QTest::addColumn<bool>("folderReadOnly");
    QTest::newRow("read-only file") << true << false;
    QTest::newRow("read-only folder") << false << true;
}

void TestStore::readOnlyStoreIsRefusedUntouched() {
    QFETCH(bool, fileReadOnly);
    QFETCH(bool, folderReadOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    sqliteTool(path, kFullStore);
    const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // On Unix the execute right on a folder is the right to reach the files in it. It stays set so
    // that the store can still be read and the refusal is about writing.
    const auto enter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(path, fileReadOnly ? all : all | writable);
    QFile::setPermissions(dir.path(), folderReadOnly ? all | enter : all | writable | enter);
    const QByteArray before = fileBytes(path);

    // The check returns a bool instead of using the QVERIFY macros, because it may run in a child
    // process whose recorded failures would not reach this one.
    const bool refused = asUnprivilegedUser([&] {
        try {
            store::openStore(path);
            return false;
        } catch (const StoreError& error) {
            return error.message().contains(QDir::toNativeSeparators(path)) &&
                   error.message().contains(QStringLiteral("cannot be written"));
        }
    });
    // Write access comes back before the first check that could leave the test, since
    // QTemporaryDir could not remove the file from a read-only folder.
    QFile::setPermissions(dir.path(), all | writable | enter);
    QVERIFY(refused);
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.mdb"});
}

// The rows fix the reading rule: blanks are skipped, even between digits, and the number ends at
// the first character that cannot belong to it. "1 2" therefore gives 12, "12abc34" gives 12, and
// a text that does not start with a number gives 0.
void TestStore::numericValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("digits") << "1234" << 1234.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("leading blank") << " 3" << 3.0;
    QTest::newRow("trailing letters") << "3x" << 3.0;
    QTest::newRow("blank and letter") << " 3x" << 3.0;
    QTest::newRow("letter first") << "x3" << 0.0;
    QTest::newRow("blanks inside") << "1 2" << 12.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("sign") << "-4" << -4.0;
    // 3221225472 is above 2147483647, the largest signed 32-bit value, so going through an int
    // would spoil it.
    QTest::newRow("beyond 32 bits") << "3221225472" << 3221225472.0;
    QTest::newRow("digits after text") << "12abc34" << 12.0;
    QTest::newRow("letter beyond ASCII") << QStringLiteral("1\u00e92") << 1.0;
    // U+0663 is a decimal digit in Unicode, and QChar::isDigit() accepts it, but here only the
    // ASCII digits may count.
    QTest::newRow("digit beyond ASCII") << QStringLiteral("\u0663") << 0.0;
}

void TestStore::numericValue() {
    QFETCH(QString, text);
    QFETCH(double, value);
    // Both overloads must agree. They see different units: the accented letter is one QChar in the
    // QString but two bytes in UTF-8, and it has to end the number in either form.
    QCOMPARE(store::numericValue(text), value);
    // The same text as the store keeps it.
    QCOMPARE(store::numericValue(QByteArrayView(text.toUtf8())), value);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
