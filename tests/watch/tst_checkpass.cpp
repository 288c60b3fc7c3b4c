/*
 * Runs check passes against a temporary store and compares what they leave behind. A test writes
 * files, adds link rows with a stored length, builds a Watch on the store and calls pass(). It
 * then reads the tables updates, link and temp and the beeps, alerts and repaints that the fake
 * system and window counted. Tables are altered or emptied before the Watch is built, which opens
 * its recordsets on them. Other programs are played by second SQLite connections or by the sqlite3
 * tool, and busy handlers and hooks place their writes at a chosen moment of the pass.
 */
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>
#include <cstdio>
#include <future>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "store/MoreOptions.h"
#include "store/Store.h"
#include "support/FakeSystem.h"
#include "support/StoreFixture.h"
#include "support/WatchFixture.h"
#include "watch/CheckForUpdates.h"

using platform::db::Recordset;
using testsupport::Row;
using testsupport::StoreFixture;
using testsupport::Watch;

namespace {

// The order of the names is the order of the values in an expected Row, so a change here must be
// made in the rows compared as well.
const QStringList kUpdateFields = {"desc", "path", "dato", "tid"};
const QStringList kLinkFields = {"Desc", "path", "dato", "tid"};
// Stored with a link before a pass and expected unchanged after it: a pass refreshes a link's dato
// but leaves its tid alone.
const QString kLinkTid = QStringLiteral("01/01/26 08:00:00");

// The warnings logged while it lives; Qt Test's own handler gets them back afterwards.
class WarningCapture {
public:
    // Qt takes a plain function pointer as handler, so handle() is static and has no object to
    // write to; that is why the captured list is static too.
    WarningCapture() : m_previous(qInstallMessageHandler(&WarningCapture::handle)) {}
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    // A copy's destructor would put the previous handler back while the first capture still lives.
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;
    // One list for the whole run. Neither constructor nor destructor empties it, so a test clears
    // it first, or it would count the warnings of an earlier data row.
    static QStringList& warnings() {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Messages of other types are dropped, not passed on, while a capture lives.
        if (type == QtWarningMsg) {
            warnings() << message;
        }
    }
    QtMessageHandler m_previous;
};

// Gives the file exactly this many bytes. A pass notices a change by the length alone, so a test
// picks a length that differs from the stored one. The file is closed on return, so the bytes are
// out before the next pass looks. A failed QVERIFY leaves this function only, and the calling test
// goes on.
void rewrite(const QString& path, qint64 length) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(length, 'y'));
}

// When another program's commit reaches the store, as seen from a pass.
enum class Moment {
    // The change is committed before the pass begins, so the pass meets no lock; what it must
    // notice is that the links it kept from the pass before are stale.
    BetweenPasses,
    // It holds the store's write lock as the pass begins, and commits while the pass waits.
    WhileThePassWaits,
    // The same, by the sqlite3 tool in a process of its own.
    WhileThePassWaitsInAnotherProcess,
};

// Commits another connection's open transaction when the store first keeps the pass waiting.
struct CommitWhenBusy {
    // Not owned. It must have a transaction open when the first wait comes, and must outlive the
    // time the handler is installed.
    SQLite::Database* other = nullptr;
    int waits = 0;
    // SQLite calls this when a lock is held elsewhere: a result other than 0 makes it try again,
    // and 0 makes the statement fail with SQLITE_BUSY.
    static int handler(void* context, int /*count*/) {
        auto* self = static_cast<CommitWhenBusy*>(context);
        // Only the first wait commits. A second COMMIT would find no transaction and throw an
        // exception through SQLite's C code. The count also lets a test check that the pass did
        // have to wait.
        if (self->waits++ == 0) {
            self->other->exec("COMMIT");
        }
        return 1;  // try again
    }
};

// Lets another process that holds the store go once the pass waits for it, by a file that the
// process waits for; the pass tries again meanwhile, ten seconds at most.
struct LetGoWhenBusy {
    QString letGo;
    int waits = 0;
    // SQLite passes in how often it has already called the handler for this same lock. With 5 ms
    // of sleep a call, the 2000 tries make up the ten seconds; after that 0 gives up, and the pass
    // fails instead of hanging the test.
    static int handler(void* context, int count) {
        auto* self = static_cast<LetGoWhenBusy*>(context);
        if (self->waits++ == 0) {
            // Opening for writing creates the file, and the temporary QFile closes it at once. The
            // other process looks only for its existence, so it stays empty.
            QFile(self->letGo).open(QIODevice::WriteOnly);
        }
        sqlite3_sleep(5);
        return count < 2000 ? 1 : 0;
    }
};

}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, or
// once if there is none. Each test builds a store of its own, so the tests do not depend on their
// order.
class TestCheckPass : public QObject {
    Q_OBJECT
private slots:
    void logsEachChangedFileOnce_data();
    void logsEachChangedFileOnce();
    void missingFilesAmongManyLinksAreSkipped_data();
    void missingFilesAmongManyLinksAreSkipped();
    void alertFollowsTheOptions_data();
    void alertFollowsTheOptions();
    void secondPassWithoutChangeLogsNothing();
    void changesBetweenPassesGiveOneRecordEach();
    void updateRecordsWhenThePassFoundTheChange();
    void leftOverUpdatesFoundRaisesTheAlert();
    void alertNamesTheFirstUpdatesAndCountsThemAll_data();
    void alertNamesTheFirstUpdatesAndCountsThemAll();
    void passOverSomeLinksFollowsEveryRule_data();
    void passOverSomeLinksFollowsEveryRule();
    void failedAlertIsTriedAgainByTheNextPass();
    void emptyLinkTableChangesNothing();
    void failedSaveKeepsWhatWasSavedBefore();
    void failedRefreshIsLoggedAgainAndMisleadsNoOtherLink();
    void refusedCommitNamesNoUpdateTwice();
    void fileOverTwoGigabytesIsMeasured();
    void anotherProgramsChangeIsTakenByThePass_data();
    void anotherProgramsChangeIsTakenByThePass();
    void changeThroughThisConnectionIsTakenByThePass_data();
    void changeThroughThisConnectionIsTakenByThePass();
    void twoCopiesOnOneStoreLogEachChangeOnce();
    void noOtherProgramWritesDuringThePass_data();
    void noOtherProgramWritesDuringThePass();
    void passLeavesTheWindowsThreadOnlyWhereItMayWait_data();
    void passLeavesTheWindowsThreadOnlyWhereItMayWait();
    void failedPassSaysSoOnce_data();
    void failedPassSaysSoOnce();
    void windowsRepaintWhileThePassWaits_data();
    void windowsRepaintWhileThePassWaits();
    void passAskedForInsideAPassDoesNothing();
    void damagedStoreIsToldOnce();
    void pathThatIsNoUtf8IsMeasuredByItsBytes();
};

// The stored text is compared by the number it begins with, and text without one counts as 0. So
// "abc" differs from a file of 3 bytes and is logged, while an empty dato equals an empty file.
void TestCheckPass::logsEachChangedFileOnce_data() {
    QTest::addColumn<QString>("storedDato");
    QTest::addColumn<qint64>("length");  // -1: the file is missing
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QString>("datoAfter");
    QTest::newRow("same length, other content") << "5" << 5LL << false << "5";
    QTest::newRow("grew") << "5" << 9LL << true << "9";
    QTest::newRow("shrank") << "9" << 2LL << true << "2";
    QTest::newRow("emptied") << "7" << 0LL << true << "0";
    QTest::newRow("empty dato, empty file") << "" << 0LL << false << "";
    QTest::newRow("empty dato, file with text") << "" << 4LL << true << "4";
    QTest::newRow("dato not a number") << "abc" << 3LL << true << "3";
    // Reads as 12 and so equals the file's 12 bytes. The text must stay " 12x": a pass rewrites
    // dato only for a link it found changed, and does not tidy it otherwise.
    QTest::newRow("dato begins with the length") << " 12x" << 12LL << false << " 12x";
    // A missing file is no change to length 0: nothing is logged and the old length stays, ready
    // for the file's return.
    QTest::newRow("missing file") << "7" << -1LL << false << "7";
}

void TestCheckPass::logsEachChangedFileOnce() {
    QFETCH(QString, storedDato);
    QFETCH(qint64, length);
    QFETCH(bool, logged);
    QFETCH(QString, datoAfter);

    StoreFixture store;
    // The link under test stands between two links whose files both grew.
    const QString before = store.makeFile(QStringLiteral("before.txt"), 10);
    // For the length -1 the path is given but no file is made there. The links before and after it
    // must still be logged, so a missing file may not end the pass.
    const QString tested = length < 0
                               ? store.folder() + QStringLiteral("/gone.txt")
                               : store.makeFile(QStringLiteral("tested file.txt"), length, 'z');
    const QString after = store.makeFile(QStringLiteral("after.txt"), 20);
    store.addLink(QStringLiteral("Before"), before, QStringLiteral("1"), kLinkTid);
    store.addLink(QStringLiteral("Tested"), tested, storedDato, kLinkTid);
    store.addLink(QStringLiteral("After"), after, QStringLiteral("2"), kLinkTid);

    Watch watch(store);
    watch.pass();

    std::vector<Row> expected;
    // An update holds the length from before the change, here 1, with the file's own date and
    // time; the new length, 10, goes to the link.
    expected.push_back({"Before", before, "1", watch.system.fileDateTime(before)});
    if (logged) {
        expected.push_back({"Tested", tested, storedDato, watch.system.fileDateTime(tested)});
    }
    expected.push_back({"After", after, "2", watch.system.fileDateTime(after)});
    QCOMPARE(store.rows(QStringLiteral("updates"), kUpdateFields), expected);

    const std::vector<Row> links = {{"Before", before, "10", kLinkTid},
                                    {"Tested", tested, datoAfter, kLinkTid},
                                    {"After", after, "20", kLinkTid}};
    QCOMPARE(store.rows(QStringLiteral("link"), kLinkFields), links);
    // The two neighbours grew in each data row, so the alert is raised even where the tested link
    // did not change.
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("2"));
    // 2 marks updates that are still to be alerted; a pass whose alert went out puts it back to 1.
    QCOMPARE(watch.state.UpdatesFound, 1);
    QCOMPARE(testsupport::integrityCheck(store.db()), QStringLiteral("ok"));
    QStringList alerted{QStringLiteral("Before"), QStringLiteral("After")};
    if (logged) {
        // The alert names the updates in the order of the table, so the tested link comes between
        // its neighbours.
        alerted.insert(1, QStringLiteral("Tested"));
    }
    QCOMPARE(watch.window.alerts, QList<QStringList>{alerted});
}

void TestCheckPass::missingFilesAmongManyLinksAreSkipped_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("more than the thousand the lists were once limited to") << 1005;
    QTest::newRow("enough for the looks to be shared among threads") << 8005;
}

void TestCheckPass::missingFilesAmongManyLinksAreSkipped() {
    QFETCH(int, count);
    StoreFixture store;
    // One transaction around all the inserts. Outside one, each insert would be a commit of its
    // own, up to 8005 of them.
    store.db().beginImmediate();
    std::vector<Row> logged;
    for (int i = 1; i <= count; ++i) {
        // Every hundredth file is missing: of 1005 links 10 are, which leaves 995 to log, and of
        // 8005 links 80 are, which leaves 7925.
        const bool missing = i % 100 == 0;
        const QString path = missing ? store.folder() + QStringLiteral("/missing-%1").arg(i)
                                     : store.makeFile(QStringLiteral("f%1.txt").arg(i), 1);
        store.addLink(QStringLiteral("link %1").arg(i), path, QStringLiteral("0"));
        if (!missing) {
            logged.push_back({QStringLiteral("link %1").arg(i)});
        }
    }
    store.db().commit();
    Watch watch(store);
    watch.pass();

    // Every change once, in the table's order, however the looks were shared.
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}), logged);
    const auto links = store.rows(QStringLiteral("link"), {"dato"});
    QCOMPARE(links[99].front(), QStringLiteral("0"));  // link 100: missing, untouched
    // Neither 1005 nor 8005 is a multiple of 100, so the last link has its file, and its length
    // went from 0 to 1. This shows that the pass reached the end of the table.
    QCOMPARE(links[static_cast<std::size_t>(count) - 1].front(), QStringLiteral("1"));
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("2"));
    // One alert for the whole pass, with the full number of updates, although it names only the
    // first few.
    QCOMPARE(watch.window.counts, QList<qsizetype>{qsizetype(logged.size())});
}

// bou switches the beeps and pou the pop-up. A code counts as on when the number it begins with is
// 1, so " 1" and "1x" are on, and "2" and an empty code are off. The flag ny becomes 2 with any
// change, whichever options are set.
void TestCheckPass::alertFollowsTheOptions_data() {
    QTest::addColumn<QString>("bou");
    QTest::addColumn<QString>("pou");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("restores");
    QTest::addColumn<QString>("ny");
    QTest::newRow("beep, no pop-up") << "1"
                                     << "2" << true << 6 << 0 << "2";
    QTest::newRow("pop-up, no beep") << "2"
                                     << "1" << true << 0 << 1 << "2";
    QTest::newRow("both") << "1"
                          << "1" << true << 6 << 1 << "2";
    QTest::newRow("neither") << "2"
                             << "2" << true << 0 << 0 << "2";
    QTest::newRow("codes read by their number") << " 1"
                                                << "1x" << true << 6 << 1 << "2";
    QTest::newRow("empty codes") << ""
                                 << "" << true << 0 << 0 << "2";
    QTest::newRow("nothing changed") << "1"
                                     << "1" << false << 0 << 0 << "1";
}

void TestCheckPass::alertFollowsTheOptions() {
    QFETCH(QString, bou);
    QFETCH(QString, pou);
    QFETCH(bool, changed);
    QFETCH(int, beeps);
    QFETCH(int, restores);
    QFETCH(QString, ny);

    StoreFixture store;
    store.setOption(QStringLiteral("bou"), bou);
    store.setOption(QStringLiteral("pou"), pou);
    // The file has 3 bytes, so a stored "3" is the case without a change and "1" the case with
    // one.
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 3),
                  changed ? QStringLiteral("1") : QStringLiteral("3"));
    Watch watch(store);
    watch.pass();
    QCOMPARE(watch.system.beeps, beeps);
    // The six beeps come as three groups of two, and the recorded string checks the grouping as
    // well as the number.
    QCOMPARE(watch.system.sounds, beeps > 0 ? QStringLiteral("bb|bb|bb|") : QString());
    QCOMPARE(watch.window.restores, restores);
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), ny);
    // Filled in only on the way that beeps; without beeps it stays empty.
    QCOMPARE(watch.state.Text16, beeps > 0 ? QStringLiteral("50") : QString());
    // The desktop hears of every alert, whatever the options say.
    QCOMPARE(watch.window.alerts.size(), changed ? 1 : 0);
}

void TestCheckPass::secondPassWithoutChangeLogsNothing() {
    StoreFixture store;
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 3),
                  QStringLiteral("1"));
    Watch watch(store);
    watch.pass();
    // The first pass stored the length 3 in the link, so this one finds them equal. One update,
    // six beeps and one restore are the traces of a single alert.
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 1u);
    QCOMPARE(watch.system.beeps, 6);
    QCOMPARE(watch.window.restores, 1);
}

void TestCheckPass::changesBetweenPassesGiveOneRecordEach() {
    StoreFixture store;
    const QString path = store.makeFile(QStringLiteral("l.txt"), 3);
    store.addLink(QStringLiteral("L"), path, QStringLiteral("3"));
    Watch watch(store);
    // Two changes before one pass are one change to it: it sees 3 become 8 and never learns of the
    // 4. The later rewrite to 5 is then logged with 8 as the length before.
    rewrite(path, 4);
    rewrite(path, 8);
    watch.pass();
    rewrite(path, 5);
    watch.pass();
    const std::vector<Row> logged = {{"3"}, {"8"}};  // the length before each change
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}), logged);
    QCOMPARE(store.single(QStringLiteral("link"), QStringLiteral("dato")), QStringLiteral("5"));
}

void TestCheckPass::updateRecordsWhenThePassFoundTheChange() {
    StoreFixture store;
    const QString path = store.makeFile(QStringLiteral("l.txt"), 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The stamp is set after the file was written, as another write would move it. The update's
    // tid is expected to be this moment, with the day first: 5 March 2026 becomes 05/03/26.
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)),
                             QFileDevice::FileModificationTime));
    file.close();
    store.addLink(QStringLiteral("L"), path, QStringLiteral("1"), kLinkTid);
    Watch watch(store);
    watch.pass();
    QCOMPARE(store.single(QStringLiteral("updates"), QStringLiteral("tid")),
             QStringLiteral("05/03/26 07:08:09"));
    // The pass wrote the new length into this link, and must do so without touching the tid beside
    // it.
    QCOMPARE(store.single(QStringLiteral("link"), QStringLiteral("tid")), kLinkTid);
}

void TestCheckPass::leftOverUpdatesFoundRaisesTheAlert() {
    StoreFixture store;
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 3),
                  QStringLiteral("3"));
    Watch watch(store);
    // As if an earlier pass had logged updates and failed to alert. This pass finds no change,
    // since the file has the stored 3 bytes, but still owes the alert and gives it.
    watch.state.UpdatesFound = 2;
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 0u);
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("2"));
    QCOMPARE(watch.system.beeps, 6);
    QCOMPARE(watch.window.restores, 1);
    QCOMPARE(watch.state.UpdatesFound, 1);
}

// An alert names three updates at most and counts them all, so 7 changes give three names and the
// count 7. Where the first alert fails, its 2 updates and the 4 of the next pass make 6. The names
// are then link 1 and link 2 from the first pass and link 1 again from the second.
void TestCheckPass::alertNamesTheFirstUpdatesAndCountsThemAll_data() {
    QTest::addColumn<QList<int>>("changesByPass");  // the links changed before each pass
    QTest::addColumn<bool>("firstAlertFails");      // the flags record is missing at first
    QTest::addColumn<QList<qsizetype>>("counts");
    QTest::addColumn<QList<QStringList>>("named");
    QTest::newRow("one") << QList<int>{1} << false << QList<qsizetype>{1}
                         << QList<QStringList>{{"link 1"}};
    QTest::newRow("as many as are named") << QList<int>{3} << false << QList<qsizetype>{3}
                                          << QList<QStringList>{{"link 1", "link 2", "link 3"}};
    QTest::newRow("more than are named") << QList<int>{7} << false << QList<qsizetype>{7}
                                         << QList<QStringList>{{"link 1", "link 2", "link 3"}};
    QTest::newRow("each alert counts its own")
        << QList<int>{2, 5} << false << QList<qsizetype>{2, 5}
        << QList<QStringList>{{"link 1", "link 2"}, {"link 1", "link 2", "link 3"}};
    // The updates of a pass whose alert failed are counted by the next alert, first named first.
    QTest::newRow("an alert that failed adds to the next")
        << QList<int>{2, 4} << true << QList<qsizetype>{6}
        << QList<QStringList>{{"link 1", "link 2", "link 1"}};
}

void TestCheckPass::alertNamesTheFirstUpdatesAndCountsThemAll() {
    QFETCH(QList<int>, changesByPass);
    QFETCH(bool, firstAlertFails);
    QFETCH(QList<qsizetype>, counts);
    QFETCH(QList<QStringList>, named);
    StoreFixture store;
    QStringList files;
    // Eight links where at most seven are changed, so there is at least one link that no alert may
    // count.
    for (int i = 1; i <= 8; ++i) {
        files << store.makeFile(QStringLiteral("f%1.txt").arg(i), 1);
        store.addLink(QStringLiteral("link %1").arg(i), files.back(), QStringLiteral("1"));
    }
    if (firstAlertFails) {
        store.db().exec(QStringLiteral("DELETE FROM temp"));
    }
    Watch watch(store);
    qint64 length = 1;
    for (const int changes : changesByPass) {
        // Each pass gets a length not used before, 2 and then 3, so a file rewritten before both
        // passes counts as changed both times.
        ++length;
        for (int i = 0; i < changes; ++i) {
            rewrite(files[i], length);
        }
        watch.pass();
        // True only after the first pass, whose alert found no flags record. The record is put
        // back and Data6 opened again, since it was first opened on an empty table; the next pass
        // can then alert.
        if (firstAlertFails && watch.window.alerts.isEmpty()) {
            store.insert(QStringLiteral("temp"), {"ny"}, {"1"});
            watch.Data6.open();
        }
    }
    QCOMPARE(watch.window.counts, counts);
    QCOMPARE(watch.window.alerts, named);
}

// A pass over the links of some row ids: every rule of the whole pass, for those links alone.
void TestCheckPass::passOverSomeLinksFollowsEveryRule_data() {
    // The ids are a set, not an order: 4 and 2 are logged as L2 and L4, in the table's order, and
    // an id named twice is logged once. Ids without a link are passed over. An empty list means no
    // links at all, not the whole table.
    QTest::addColumn<QList<qint64>>("rowIds");
    QTest::addColumn<std::vector<Row>>("logged");
    QTest::addColumn<QString>("ny");
    // Links 1 to 4 all changed since they were stored; link 3 has been deleted.
    QTest::newRow("two of them") << QList<qint64>{4, 2} << std::vector<Row>{{"L2"}, {"L4"}} << "2";
    QTest::newRow("one named twice") << QList<qint64>{2, 2} << std::vector<Row>{{"L2"}} << "2";
    QTest::newRow("a deleted link and no link")
        << QList<qint64>{3, 99} << std::vector<Row>{} << "1";
    QTest::newRow("none") << QList<qint64>{} << std::vector<Row>{} << "1";
}

void TestCheckPass::passOverSomeLinksFollowsEveryRule() {
    QFETCH(QList<qint64>, rowIds);
    QFETCH(std::vector<Row>, logged);
    QFETCH(QString, ny);
    StoreFixture store;
    for (int i = 1; i <= 4; ++i) {
        store.addLink(QStringLiteral("L%1").arg(i),
                      store.makeFile(QStringLiteral("f%1.txt").arg(i), 5), QStringLiteral("1"));
    }
    // Deleting a row leaves the row ids of the others as they are, so ids 1, 2 and 4 still mean
    // L1, L2 and L4.
    store.db().exec(QStringLiteral("DELETE FROM link WHERE rowid = 3"));
    Watch watch(store);
    // Another program holds the store as the pass begins: the pass waits for it.
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    CommitWhenBusy committer{&other};
    // The handler keeps a pointer to the local committer. It must be replaced before the committer
    // goes out of scope, which setBusyTimeout does below, as SQLite keeps one busy handler for a
    // connection.
    store.db().setBusyHandler(&CommitWhenBusy::handler, &committer);
    watch::CheckLinks(watch.records, watch.state, watch.system, watch.window,
                      std::vector<qint64>(rowIds.begin(), rowIds.end()));
    // Lets work in the global thread pool end before the handler is replaced and the tables are
    // read.
    QThreadPool::globalInstance()->waitForDone();
    store.db().setBusyTimeout(5000);
    // One wait, whichever ids were asked for: the pass takes the store's lock even for an empty
    // list, and gets it on the first try after the commit.
    QCOMPARE(committer.waits, 1);

    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}), logged);
    std::vector<Row> lengths;
    // Only the links asked for take the new length, 5. The others changed too, but keep the stored
    // 1, so that a later pass still finds them.
    for (const int i : {1, 2, 4}) {
        lengths.push_back({QStringLiteral("L%1").arg(i),
                           rowIds.contains(i) ? QStringLiteral("5") : QStringLiteral("1")});
    }
    QCOMPARE(store.rows(QStringLiteral("link"), {"Desc", "dato"}), lengths);
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), ny);
    QCOMPARE(watch.window.counts,
             logged.empty() ? QList<qsizetype>{} : QList<qsizetype>{qsizetype(logged.size())});
    QCOMPARE(watch.system.beeps, logged.empty() ? 0 : 6);
    QVERIFY(!store.db().inTransaction());

    // The whole pass after it logs the rest, once.
    watch.pass();
    // L1, L2 and L4 make three, however many of them the first call had logged.
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}).size(), 3u);
}

void TestCheckPass::failedAlertIsTriedAgainByTheNextPass() {
    StoreFixture store;
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 3),
                  QStringLiteral("1"));
    // Without a flags record the alert cannot be completed. The log must not depend on it: the
    // update and the link's new length are saved all the same, and UpdatesFound stays at 2 to
    // remember the alert that is owed.
    store.db().exec(QStringLiteral("DELETE FROM temp"));
    Watch watch(store);
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 1u);
    QCOMPARE(store.single(QStringLiteral("link"), QStringLiteral("dato")), QStringLiteral("3"));
    QCOMPARE(watch.state.UpdatesFound, 2);
    QCOMPARE(watch.system.beeps, 0);
    QVERIFY(watch.window.alerts.isEmpty());

    store.insert(QStringLiteral("temp"), {"ny"}, {"1"});
    watch.Data6.open();
    // Finds no change, as the link already holds the length 3; the alert comes from the
    // UpdatesFound left over and names the update logged before.
    watch.pass();
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("2"));
    QCOMPARE(watch.system.beeps, 6);
    // The alert names the update an earlier pass logged, once.
    QCOMPARE(watch.window.alerts, QList<QStringList>{{QStringLiteral("L")}});
    watch.pass();
    QCOMPARE(watch.window.alerts.size(), 1);
    QCOMPARE(watch.state.UpdatesFound, 1);
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 1u);
}

void TestCheckPass::emptyLinkTableChangesNothing() {
    StoreFixture store;
    Watch watch(store);
    // Without links even an alert still owed is not raised, unlike in a store that has links but
    // no change.
    watch.state.UpdatesFound = 2;
    watch.pass();
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("1"));
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 0u);
    QCOMPARE(watch.system.beeps, 0);
    QVERIFY(!store.db().inTransaction());
}

void TestCheckPass::failedSaveKeepsWhatWasSavedBefore() {
    StoreFixture store;
    // A constraint on the path makes the second of three inserts fail in the middle of the pass.
    // The columns keep their names and order, so the rest of the pass works as usual.
    store.db().exec(QStringLiteral(
        "DROP TABLE updates; CREATE TABLE updates (desc, path CHECK (path NOT LIKE '%refused%'), "
        "dato, tid)"));
    const QString first = store.makeFile(QStringLiteral("first.txt"), 5);
    const QString refused = store.makeFile(QStringLiteral("refused.txt"), 5);
    const QString last = store.makeFile(QStringLiteral("last.txt"), 5);
    for (const QString& path : {first, refused, last}) {
        store.addLink(QFileInfo(path).baseName(), path, QStringLiteral("1"));
    }
    Watch watch(store);
    watch.pass();
    QVERIFY(!store.db().inTransaction());
    const std::vector<Row> logged = {{"first"}};
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}), logged);
    // The first link was logged and refreshed from 1 to 5, and both stay. The second was refused,
    // and the third was not reached although its file changed too, so both keep 1 for a later pass
    // to find.
    const std::vector<Row> lengths = {{"5"}, {"1"}, {"1"}};
    QCOMPARE(store.rows(QStringLiteral("link"), {"dato"}), lengths);
    // One update was saved but the pass stopped before its alert: the alert is still owed, and the
    // flag ny stays at 1.
    QCOMPARE(watch.state.UpdatesFound, 2);
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), QStringLiteral("1"));
    QCOMPARE(testsupport::integrityCheck(store.db()), QStringLiteral("ok"));
}

void TestCheckPass::failedRefreshIsLoggedAgainAndMisleadsNoOtherLink() {
    StoreFixture store;
    // The update can be logged here, but writing the length 9 back to the link is refused. The
    // link keeps 1, so the second pass sees the same change and logs it again.
    store.db().exec(QStringLiteral(
        "DROP TABLE link; CREATE TABLE link (Desc, path, dato CHECK (dato <> '9'), tid)"));
    store.addLink(QStringLiteral("grew to 9"), store.makeFile(QStringLiteral("a.txt"), 9),
                  QStringLiteral("1"));
    store.addLink(QStringLiteral("same"), store.makeFile(QStringLiteral("b.txt"), 3),
                  QStringLiteral("3"));
    Watch watch(store);
    watch.pass();
    watch.pass();
    // The refused refresh leaves the change to be logged again; the unchanged link stays out.
    const std::vector<Row> logged = {{"grew to 9"}, {"grew to 9"}};
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}), logged);
    const std::vector<Row> lengths = {{"1"}, {"3"}};
    QCOMPARE(store.rows(QStringLiteral("link"), {"dato"}), lengths);
    // The throw shows that Data3 was not left in the middle of an edit by the refused refresh;
    // such an edit would still take a value meant for another link.
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             watch.Data3.setField(QStringLiteral("dato"), QString()));
}

void TestCheckPass::refusedCommitNamesNoUpdateTwice() {
    StoreFixture store;
    // A key checked only at the commit, which refuses the whole pass.
    store.db().exec(QStringLiteral(
        "CREATE TABLE board (name PRIMARY KEY); DROP TABLE updates; CREATE TABLE updates "
        "(desc REFERENCES board (name) DEFERRABLE INITIALLY DEFERRED, path, dato, tid); "
        "PRAGMA foreign_keys = ON"));
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 3),
                  QStringLiteral("1"));
    Watch watch(store);
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}).size(), 0u);
    QVERIFY(watch.window.alerts.isEmpty());

    // SQLite ignores this setting inside a transaction, so it also relies on the refused pass
    // having rolled back.
    store.db().exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}).size(), 1u);
    QCOMPARE(watch.window.alerts, QList<QStringList>{{QStringLiteral("L")}});
}

void TestCheckPass::fileOverTwoGigabytesIsMeasured() {
    StoreFixture store;
    const QString path = store.folder() + QStringLiteral("/big.bin");
    QFile big(path);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 3221225472 bytes, more than a signed 32-bit number can hold. The stored length, 2147483647,
    // is the largest that fits, so a length cut to that range could look unchanged.
    const qint64 length = 3LL * 1024 * 1024 * 1024;
    // Sets the length without writing the bytes, so the file takes hardly any room where sparse
    // files are supported.
    if (!big.resize(length)) {
        QSKIP("this file system cannot hold a sparse file of 3 GiB");
    }
    big.close();
    store.addLink(QStringLiteral("Big"), path, QStringLiteral("2147483647"));
    Watch watch(store);
    watch.pass();
    QCOMPARE(store.single(QStringLiteral("link"), QStringLiteral("dato")),
             QStringLiteral("3221225472"));
    QCOMPARE(store.single(QStringLiteral("updates"), QStringLiteral("dato")),
             QStringLiteral("2147483647"));
}

void TestCheckPass::anotherProgramsChangeIsTakenByThePass_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("change");  // %1: the path of a file of 3 bytes
    QTest::addColumn<std::vector<Row>>("logged");
    QTest::addColumn<std::vector<Row>>("links");
    QTest::addColumn<QString>("ny");
    // The SQL that another program commits, and the state expected after the pass that follows.
    // The rows logged hold the length stored at that time, so A set to 4 elsewhere is logged with
    // 4, although its file kept its 5 bytes.
    struct Case {
        const char* name;
        QString change;
        std::vector<Row> logged;
        std::vector<Row> links;
        // The value for the cases where the pass itself finds a change. The last case overrides
        // it: there the other copy did all the work and lowered the flag, and the pass must not
        // raise it again.
        QString ny = QStringLiteral("2");
    };
    // Links A, B and C were measured at 5 bytes; since then B grew to 9 and C shrank to 2.
    const Case cases[] = {
        {"B refreshed elsewhere",
         "UPDATE link SET dato = '9' WHERE \"Desc\" = 'B'",
         {{"C", "5"}},
         {{"A", "5"}, {"B", "9"}, {"C", "2"}}},
        {"B deleted elsewhere",
         "DELETE FROM link WHERE \"Desc\" = 'B'",
         {{"C", "5"}},
         {{"A", "5"}, {"C", "2"}}},
        {"B's description changed elsewhere",
         "UPDATE link SET \"Desc\" = 'B, renamed' WHERE \"Desc\" = 'B'",
         {{"B, renamed", "5"}, {"C", "5"}},
         {{"A", "5"}, {"B, renamed", "9"}, {"C", "2"}}},
        {"D appended elsewhere",
         "INSERT INTO link VALUES ('D', '%1', '1', 't')",
         {{"B", "5"}, {"C", "5"}, {"D", "1"}},
         {{"A", "5"}, {"B", "9"}, {"C", "2"}, {"D", "3"}}},
        {"A's stored length changed elsewhere",
         "UPDATE link SET dato = '4' WHERE \"Desc\" = 'A'",
         {{"A", "4"}, {"B", "5"}, {"C", "5"}},
         {{"A", "5"}, {"B", "9"}, {"C", "2"}}},
        // Another copy of the program logged both changes, and its operator has seen them.
        {"both logged and seen elsewhere",
         "UPDATE link SET dato = CASE \"Desc\" WHEN 'B' THEN '9' WHEN 'C' THEN '2' ELSE dato END;"
         "INSERT INTO updates VALUES ('B', 'b', '5', 't'), ('C', 'c', '5', 't');"
         "UPDATE temp SET ny = '1'",
         {{"B", "5"}, {"C", "5"}},
         {{"A", "5"}, {"B", "9"}, {"C", "2"}},
         "1"},
    };
    const std::pair<Moment, const char*> moments[] = {
        {Moment::BetweenPasses, "between passes"},
        {Moment::WhileThePassWaits, "while the pass waits"},
        {Moment::WhileThePassWaitsInAnotherProcess, "while the pass waits, another process"},
    };
    // The six changes at each of three moments make 18 rows; whatever the moment, the outcome must
    // be the same.
    for (const auto& [moment, when] : moments) {
        for (const Case& c : cases) {
            QTest::addRow("%s, %s", c.name, when)
                << moment << c.change << c.logged << c.links << c.ny;
        }
    }
}

void TestCheckPass::anotherProgramsChangeIsTakenByThePass() {
    QFETCH(Moment, moment);
    QFETCH(QString, change);
    QFETCH(std::vector<Row>, logged);
    QFETCH(std::vector<Row>, links);
    QFETCH(QString, ny);
    StoreFixture store;
    QStringList files;
    for (const char* name : {"A", "B", "C"}) {
        files << store.makeFile(QStringLiteral("%1.txt").arg(QLatin1String(name)), 5);
        store.addLink(QLatin1String(name), files.back(), QStringLiteral("5"));
    }
    change = change.arg(store.makeFile(QStringLiteral("D.txt"), 3));
    Watch watch(store);
    // This pass matters to the test: a later one that trusted the links kept here would compare B
    // with 5 although the store now says 9.
    watch.pass();  // nothing changed yet: the links are read and kept
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}).size(), 0u);
    rewrite(files[1], 9);
    rewrite(files[2], 2);

    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    if (moment == Moment::BetweenPasses) {
        other.exec(change.toStdString());
        watch.pass();
    } else if (moment == Moment::WhileThePassWaits) {
        // The write lock is taken before the pass, and the change stays uncommitted until the pass
        // first waits. The pass must therefore read the links after it has the lock; links read
        // before would lack the change.
        other.exec("BEGIN IMMEDIATE");
        other.exec(change.toStdString());
        CommitWhenBusy committer{&other};
        store.db().setBusyHandler(&CommitWhenBusy::handler, &committer);
        watch.pass();
        // Replaces the handler while the committer it points to still exists.
        store.db().setBusyTimeout(5000);
        QCOMPARE(committer.waits, 1);
    } else {
        // Two files carry the signals between the processes: the tool makes this one once it holds
        // the lock and has made its change, and the busy handler makes the other to let it commit.
        const QString locked = store.folder() + QStringLiteral("/locked");
        LetGoWhenBusy waiting{store.folder() + QStringLiteral("/let go")};
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(),
                 "the sqlite3 tool is not installed");
        // Started through the C library, which the thread checker follows into a new process;
        // it cannot follow Qt's way of starting one, which shares this one's memory a while.
        FILE* tool = popen(qPrintable(QStringLiteral("sqlite3 '%1'").arg(store.storeFile())), "w");
        QVERIFY(tool != nullptr);
        // The tool works through its input in order, so the file that says "locked" appears only
        // after BEGIN and the change. The loop ends after 2000 sleeps of 0.01 s, about 20 seconds,
        // so the tool cannot stay for ever if the pass never waits.
        const QByteArray script =
            QStringLiteral(
                "BEGIN IMMEDIATE;\n%1;\n.shell touch '%2'\n"
                ".shell i=0; while [ ! -e '%3' ] && [ $i -lt 2000 ]; do sleep 0.01; "
                "i=$((i + 1)); done\nCOMMIT;\n")
                .arg(change, locked, waiting.letGo)
                .toUtf8();
        std::fwrite(script.constData(), 1, static_cast<std::size_t>(script.size()), tool);
        // Without this the script could sit in the pipe's buffer, and the tool would never begin.
        std::fflush(tool);
        // The pass may begin only when the lock is held, or it could run through without waiting.
        QTRY_VERIFY(QFileInfo::exists(locked));
        store.db().setBusyHandler(&LetGoWhenBusy::handler, &waiting);
        watch.pass();
        store.db().setBusyTimeout(5000);
        // Closes the tool's input and waits until it ends; 0 means that it ended without an error.
        QCOMPARE(pclose(tool), 0);
        // Here the number of waits depends on how fast the other process notices the file, so it
        // can be more than one.
        QVERIFY(waiting.waits > 0);
    }
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc", "dato"}), logged);
    QCOMPARE(store.rows(QStringLiteral("link"), {"Desc", "dato"}), links);
    QCOMPARE(store.single(QStringLiteral("temp"), QStringLiteral("ny")), ny);
    QCOMPARE(watch.Data6.field(QStringLiteral("ny")), ny);  // as the blinking caption reads it
}

// The moment of a pass at which another connection tries to write; at each of them the pass must
// already hold the store.
enum class WriteTried { WhileLooking, AsThePassGoesAway, WhileLogging };
Q_DECLARE_METATYPE(WriteTried)

// What there is around a pass, as it begins.
enum class Around {
    NothingChanged,
    AnotherProcessReads,
    AnotherProcessHolds,
    AChange,
    KeptText,
    ManyLinks
};
Q_DECLARE_METATYPE(Around)

enum class OwnChange { Refreshed, Deleted, Appended, AllDeleted, TableMadeAnew };
Q_DECLARE_METATYPE(OwnChange)

void TestCheckPass::changeThroughThisConnectionIsTakenByThePass_data() {
    QTest::addColumn<OwnChange>("change");
    QTest::addColumn<std::vector<Row>>("logged");
    QTest::addColumn<std::vector<Row>>("links");
    // Links A, B and C were measured at 5 bytes; since then B grew to 9 and C shrank to 2.
    QTest::newRow("B refreshed by another window")
        << OwnChange::Refreshed << std::vector<Row>{{"C", "5"}}
        << std::vector<Row>{{"A", "5"}, {"B", "9"}, {"C", "2"}};
    QTest::newRow("B deleted by another window")
        << OwnChange::Deleted << std::vector<Row>{{"C", "5"}}
        << std::vector<Row>{{"A", "5"}, {"C", "2"}};
    QTest::newRow("D added by another window")
        << OwnChange::Appended << std::vector<Row>{{"B", "5"}, {"C", "5"}, {"D", "1"}}
        << std::vector<Row>{{"A", "5"}, {"B", "9"}, {"C", "2"}, {"D", "3"}};
    QTest::newRow("every link deleted at once")
        << OwnChange::AllDeleted << std::vector<Row>{} << std::vector<Row>{};
    QTest::newRow("link table made anew")
        << OwnChange::TableMadeAnew << std::vector<Row>{{"A", "1"}} << std::vector<Row>{{"A", "5"}};
}

// The links a pass keeps from one pass to the next go stale with any change of the table.
void TestCheckPass::changeThroughThisConnectionIsTakenByThePass() {
    QFETCH(OwnChange, change);
    QFETCH(std::vector<Row>, logged);
    QFETCH(std::vector<Row>, links);
    StoreFixture store;
    QStringList files;
    for (const char* name : {"A", "B", "C"}) {
        files << store.makeFile(QStringLiteral("%1.txt").arg(QLatin1String(name)), 5);
        store.addLink(QLatin1String(name), files.back(), QStringLiteral("5"));
    }
    Watch watch(store);
    // Fills what the pass keeps from one time to the next, so that the change below has something
    // to make stale.
    watch.pass();
    rewrite(files[1], 9);
    rewrite(files[2], 2);

    // A second recordset on the same table and connection. It makes its change without going
    // through the Watch's own recordsets.
    Recordset other(store.db(), QStringLiteral("link"));
    other.open();
    other.MoveNext();  // on B
    switch (change) {
        case OwnChange::Refreshed:
            other.Edit();
            other.setField(QStringLiteral("dato"), QStringLiteral("9"));
            other.Update();
            break;
        case OwnChange::Deleted:
            other.Delete();
            break;
        case OwnChange::Appended:
            other.AddNew();
            other.setField(QStringLiteral("Desc"), QStringLiteral("D"));
            other.setField(QStringLiteral("path"), store.makeFile(QStringLiteral("D.txt"), 3));
            other.setField(QStringLiteral("dato"), QStringLiteral("1"));
            other.Update();
            break;
        case OwnChange::AllDeleted:
            // SQLite empties a table as a whole when there is no WHERE, without calling an update
            // hook for each row, so this is a case apart from deleting one record.
            store.db().exec(QStringLiteral("DELETE FROM link"));
            break;
        case OwnChange::TableMadeAnew:
            store.db().exec(
                QStringLiteral("DROP TABLE link; CREATE TABLE link (Desc, path, dato, tid)"));
            // The new A has the old path and, as the first row, the old row id, but the length 1.
            // Remembered links would say 5, equal to the file, and the change would go unlogged.
            store.addLink(QStringLiteral("A"), files[0], QStringLiteral("1"));
            break;
    }
    watch.pass();
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc", "dato"}), logged);
    QCOMPARE(store.rows(QStringLiteral("link"), {"Desc", "dato"}), links);
}

void TestCheckPass::twoCopiesOnOneStoreLogEachChangeOnce() {
    StoreFixture store;
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
        files << store.makeFile(QStringLiteral("f%1.txt").arg(i), 5);
        store.addLink(QStringLiteral("L%1").arg(i), files.back(), QStringLiteral("5"));
    }
    auto secondConnection = store::openStore(store.storeFile());
    // Each copy has its own connection and its own state, so they can learn of each other's work
    // only from the store. The first pass of each reads the links at 5 bytes.
    Watch mine(store);
    Watch theirs(*secondConnection);
    mine.pass();
    theirs.pass();

    rewrite(files[0], 9);
    mine.pass();
    // Their main window's blinking caption reads the flag that this pass raised.
    QCOMPARE(theirs.Data6.field(QStringLiteral("ny")), QStringLiteral("2"));
    // The first copy has already logged L1 and refreshed it to 9, so this pass finds nothing and
    // does not beep.
    theirs.pass();
    rewrite(files[1], 4);
    rewrite(files[2], 1);
    theirs.pass();
    mine.pass();

    const std::vector<Row> logged = {{"L1", "5"}, {"L2", "5"}, {"L3", "5"}};
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc", "dato"}), logged);
    const std::vector<Row> lengths = {{"9"}, {"4"}, {"1"}};
    QCOMPARE(store.rows(QStringLiteral("link"), {"dato"}), lengths);
    // Two alerts of six beeps: one from the first copy for L1 and one from the second for L2 and
    // L3 together.
    QCOMPARE(mine.system.beeps + theirs.system.beeps, 12);
}

void TestCheckPass::noOtherProgramWritesDuringThePass_data() {
    QTest::addColumn<WriteTried>("when");
    QTest::newRow("while the pass looks at the files") << WriteTried::WhileLooking;
    QTest::newRow("as the pass goes on off the GUI thread to log its change")
        << WriteTried::AsThePassGoesAway;
    QTest::newRow("while the pass logs its change") << WriteTried::WhileLogging;
}

void TestCheckPass::noOtherProgramWritesDuringThePass() {
    QFETCH(WriteTried, when);
    StoreFixture store;
    const QString path = store.makeFile(QStringLiteral("l.txt"), 3);
    store.addLink(QStringLiteral("L"), path, QStringLiteral("1"));
    Watch watch(store);
    // Opened without a busy timeout, so a write that meets the lock fails at once instead of
    // waiting for the pass to end.
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    int refused = 0;
    const auto tryToWrite = [&] {
        try {
            // Writes the file's true length. If it got in between the pass's read and its write,
            // the link would already be refreshed while the pass went on to log the change.
            other.exec("UPDATE link SET dato = '3'");
        } catch (const SQLite::Exception& e) {
            // Only a refusal for the lock counts; another error leaves the number at 0 and fails
            // the test.
            refused += e.getErrorCode() == SQLITE_BUSY ? 1 : 0;
        }
    };
    // The pass's log waits for the GUI thread to have tried, so that the try falls
    // between the pass's read of the link and its write.
    std::promise<void> tried;
    std::future<void> triedDone = tried.get_future();
    switch (when) {
        case WriteTried::WhileLooking:
            watch.system.beforeFileLength = [&](const QString&) { tryToWrite(); };
            break;
        case WriteTried::AsThePassGoesAway:
            watch.window.beforeNestedLoop = [&] {
                // Runs on the GUI thread after the pass has moved off it. The try comes first and
                // the signal after it, so the log cannot go on before the try is over.
                tryToWrite();
                tried.set_value();
            };
            // Holds the pass just before it logs. The limit of ten seconds lets the test fail
            // instead of hanging if the signal does not come.
            watch.system.beforeDateTimeText = [&] { triedDone.wait_for(std::chrono::seconds(10)); };
            break;
        case WriteTried::WhileLogging:
            watch.system.beforeDateTimeText = tryToWrite;
            break;
    }
    watch.pass();
    // One try was made and refused. A 0 would mean that the write got through or that the hook was
    // never reached.
    QCOMPARE(refused, 1);
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}), std::vector<Row>{{"1"}});
    QCOMPARE(store.single(QStringLiteral("link"), QStringLiteral("dato")), QStringLiteral("3"));
    // Once the pass has ended, the store is the others' again.
    other.exec("UPDATE link SET dato = '7'");
}

void TestCheckPass::passLeavesTheWindowsThreadOnlyWhereItMayWait_data() {
    QTest::addColumn<Around>("around");
    QTest::addColumn<int>("nestedLoops");
    QTest::newRow("nothing changed") << Around::NothingChanged << 0;
    QTest::newRow("nothing changed, another process reads the store")
        << Around::AnotherProcessReads << 0;
    QTest::newRow("nothing changed, another process holds the store")
        << Around::AnotherProcessHolds << 1;
    QTest::newRow("a change to log and sync") << Around::AChange << 1;
    QTest::newRow("kept text asks for writes") << Around::KeptText << 1;
    QTest::newRow("nothing changed, too many links to be quick") << Around::ManyLinks << 1;
}

void TestCheckPass::passLeavesTheWindowsThreadOnlyWhereItMayWait() {
    QFETCH(Around, around);
    QFETCH(int, nestedLoops);
    StoreFixture store;
    // 8005 is the number of links that is too many for a quick look; three are few enough to stay
    // on the GUI thread when nothing else holds up the pass.
    const int links = around == Around::ManyLinks ? 8005 : 3;
    store.db().beginImmediate();
    for (int i = 1; i <= links; ++i) {
        // The files have 4 bytes, so a stored "4" is no change. Only link 2, and only in the case
        // with a change, is stored with 1.
        store.addLink(
            QStringLiteral("link %1").arg(i), store.makeFile(QStringLiteral("f%1.txt").arg(i), 4),
            i == 2 && around == Around::AChange ? QStringLiteral("1") : QStringLiteral("4"));
    }
    store.db().commit();
    if (around == Around::KeptText) {
        // With this option set the pass has something to write even though no length changed, so
        // it may not stay on the GUI thread.
        store::writeMoreOptions(store.db(), {{store::findMoreOption(u"keep-changes"), 1}});
    }
    Watch watch(store);
    FILE* tool = nullptr;
    if (around == Around::AnotherProcessReads || around == Around::AnotherProcessHolds) {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(),
                 "the sqlite3 tool is not installed");
        const QString held = store.folder() + QStringLiteral("/held");
        // The tool prints the result of its SELECT, which is kept out of the test's output.
        tool = popen(qPrintable(QStringLiteral("sqlite3 '%1' >/dev/null").arg(store.storeFile())),
                     "w");
        QVERIFY(tool != nullptr);
        // With nothing after BEGIN the tool takes no lock until the SELECT, and then only one for
        // reading; EXCLUSIVE keeps others out from the start. The file is made after the SELECT,
        // so the lock is surely held when it appears, and the sleep keeps it half a second into
        // the pass.
        const QByteArray script =
            QStringLiteral(
                "BEGIN %1;\nSELECT count(*) FROM link;\n.shell touch '%2'\n"
                ".shell sleep 0.5\nCOMMIT;\n")
                .arg(
                    around == Around::AnotherProcessHolds ? QStringLiteral("EXCLUSIVE") : QString(),
                    held)
                .toUtf8();
        std::fwrite(script.constData(), 1, static_cast<std::size_t>(script.size()), tool);
        std::fflush(tool);
        QTRY_VERIFY(QFileInfo::exists(held));
    }
    watch.pass();
    if (tool != nullptr) {
        // Waits for the tool to end, so its lock is gone before the tables are read below.
        QCOMPARE(pclose(tool), 0);
    }
    // A reader keeps no pass waiting; a writer's hold, a write to sync, or work too long to be
    // quick each take the pass off the GUI thread.
    QCOMPARE(watch.window.nestedLoops, nestedLoops);
    if (around == Around::AnotherProcessHolds) {
        // It waited for the other process with the windows painting.
        QVERIFY(watch.window.repaints > 0);
    }
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}),
             around == Around::AChange ? std::vector<Row>{{"link 2"}} : std::vector<Row>{});
    QVERIFY(!store.db().inTransaction());
}

// What is wrong with the store or the files as the pass begins. The first three are no failures
// and must leave no warning.
enum class Trouble { None, EmptyLinks, MissingFile, Locked, DiskFull, RefusedRow, NoOptions };
Q_DECLARE_METATYPE(Trouble)

void TestCheckPass::failedPassSaysSoOnce_data() {
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("cause");  // empty: the pass is no failure and says nothing
    QTest::newRow("a change logged") << Trouble::None << "";
    QTest::newRow("no links") << Trouble::EmptyLinks << "";
    QTest::newRow("a missing file") << Trouble::MissingFile << "";
    // The causes are parts of the message, not the whole of it: the warning has the program's own
    // words before them.
    QTest::newRow("store locked past its wait") << Trouble::Locked << "database is locked";
    QTest::newRow("disk full") << Trouble::DiskFull << "database or disk is full";
    QTest::newRow("a table that refuses a row") << Trouble::RefusedRow << "CHECK constraint failed";
    QTest::newRow("options record missing") << Trouble::NoOptions << "No current record";
}

void TestCheckPass::failedPassSaysSoOnce() {
    QFETCH(Trouble, trouble);
    QFETCH(QString, cause);

    StoreFixture store;
    if (trouble == Trouble::RefusedRow) {
        // CHECK (0) is false for any row, so the table exists but takes no update.
        store.db().exec(QStringLiteral(
            "DROP TABLE updates; CREATE TABLE updates (desc, path, dato, tid CHECK (0))"));
    }
    if (trouble != Trouble::EmptyLinks) {
        // A long description needs pages of its own in the log, which a full disk refuses.
        const QString path = trouble == Trouble::MissingFile
                                 ? store.folder() + QStringLiteral("/gone.txt")
                                 : store.makeFile(QStringLiteral("l.txt"), 3);
        store.addLink(QString(20000, u'd'), path, QStringLiteral("1"));
    }
    if (trouble == Trouble::NoOptions) {
        store.db().exec(QStringLiteral("DELETE FROM ops"));
    }
    Watch watch(store);
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    if (trouble == Trouble::Locked) {
        store.waitBriefly();
        // This lock is held until the test ends, so the pass can only end by running out of its
        // wait.
        other.exec("BEGIN IMMEDIATE");
    }
    if (trouble == Trouble::DiskFull) {
        // SQLite does not go below the number of pages in use, so a limit of 1 means the present
        // size. The limit belongs to this connection, the one the pass writes with.
        store.db().exec(QStringLiteral("PRAGMA max_page_count = 1"));  // no page beyond the file
    }

    QStringList warnings;
    {
        // The block ends the capture before the checks, so that messages from the checks go to Qt
        // Test's own handler again.
        const WarningCapture capture;
        WarningCapture::warnings().clear();
        watch.pass();
        warnings = WarningCapture::warnings();
    }
    if (cause.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        // Exactly one: the failure may not be reported again by each step it passes on its way
        // out.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().startsWith(QStringLiteral("The check pass stopped: ")),
                 qPrintable(warnings.front()));
        QVERIFY2(warnings.front().contains(cause), qPrintable(warnings.front()));
    }
    // A failed pass is told in the log only; it puts no message before the operator.
    QVERIFY(watch.system.messages.isEmpty());
    QCOMPARE(watch.window.restores, trouble == Trouble::None ? 1 : 0);
    QVERIFY(!store.db().inTransaction());
}

void TestCheckPass::windowsRepaintWhileThePassWaits_data() {
    QTest::addColumn<bool>("storeHeld");  // or else the disk is slow
    QTest::newRow("slow disk") << false;
    QTest::newRow("store held by another program") << true;
}

void TestCheckPass::windowsRepaintWhileThePassWaits() {
    QFETCH(bool, storeHeld);
    StoreFixture store;
    for (const char* name : {"a.txt", "b.txt"}) {
        store.addLink(QLatin1String(name), store.makeFile(QLatin1String(name), 4),
                      QStringLiteral("1"));
    }
    Watch watch(store);
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    if (storeHeld) {
        other.exec("BEGIN IMMEDIATE");
        // The other program lets go after a while, from the thread the windows paint on.
        watch.window.whileRepainting = [&] {
            // Reached only if the windows go on repainting while the pass waits; a pass that
            // blocked this thread would keep the lock from ever being let go. The test is for
            // equality, as a COMMIT at the 21st repaint would find no transaction and throw.
            if (watch.window.repaints == 20) {
                other.exec("COMMIT");
            }
        };
    } else {
        // The two looks together take at least 300 ms, in which the windows must have been painted
        // 20 times.
        watch.system.beforeFileLength = [](const QString&) { QThread::msleep(150); };
    }
    watch.pass();
    QVERIFY2(watch.window.repaints >= 20, qPrintable(QString::number(watch.window.repaints)));
    QCOMPARE(store.rows(QStringLiteral("updates"), {"desc"}),
             (std::vector<Row>{{"a.txt"}, {"b.txt"}}));
    QCOMPARE(watch.system.beeps, 6);
    QVERIFY(!store.db().inTransaction());
}

void TestCheckPass::passAskedForInsideAPassDoesNothing() {
    StoreFixture store;
    // Looks slow enough that the pass goes on away from the GUI thread after the first.
    for (const char* name : {"l1.txt", "l2.txt"}) {
        store.addLink(QLatin1String(name), store.makeFile(QLatin1String(name), 4),
                      QStringLiteral("1"));
    }
    Watch watch(store);
    int looks = 0;
    watch.system.beforeFileLength = [&](const QString&) {
        ++looks;
        QThread::msleep(100);
    };
    int askedInside = 0;
    // Asks for a pass from within a running one, as a timer could while the nested loop handles
    // events.
    watch.window.whileRepainting = [&] {
        ++askedInside;
        watch.pass();
    };
    watch.pass();
    // Without this the test would also succeed if the hook had never run.
    QVERIFY(askedInside > 0);
    // One look for each of the two files: a pass begun inside would have looked again and raised
    // the number.
    QCOMPARE(looks, 2);
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}), (std::vector<Row>{{"1"}, {"1"}}));
    QCOMPARE(watch.system.beeps, 6);

    // Once it has ended, the next pass runs as any other.
    watch.window.whileRepainting = nullptr;
    rewrite(store.folder() + QStringLiteral("/l1.txt"), 9);
    watch.pass();
    // Two more looks, as the pass measures both links. Only l1 changed, from 4 to 9, so one update
    // with the length 4 is added.
    QCOMPARE(looks, 4);
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}),
             (std::vector<Row>{{"1"}, {"1"}, {"4"}}));
}

void TestCheckPass::damagedStoreIsToldOnce() {
    StoreFixture store;
    const QString path = store.makeFile(QStringLiteral("l.txt"), 3);
    store.db().beginImmediate();
    // All the links share one file; their number is there to make the table fill many pages, so
    // that the middle of the store is a page of links.
    for (int i = 0; i < 2000; ++i) {
        store.addLink(QStringLiteral("link %1").arg(i), path, QStringLiteral("1"));
    }
    store.db().commit();
    // A page in the middle of the links made garbage, as a bad disk block leaves it.
    {
        QFile file(store.storeFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The whole-number divisions give the start of the middle page: a store of 40 pages has
        // 163840 bytes, which gives page offset 20 and byte 81920. Beginning on a page boundary
        // ruins exactly one page.
        file.seek(file.size() / 4096 / 2 * 4096);
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i) {
            // A pattern that is the same in each run: 7, 38, 69 and so on. The first byte, 7, is
            // none of the page types SQLite knows, so reading the page fails.
            garbage[i] = static_cast<char>((i * 31 + 7) % 256);
        }
        file.write(garbage);
    }
    // A new connection, because the fixture's own may still hold the sound page in its cache.
    platform::db::Database reading(store.storeFile());
    Watch watch(reading);
    watch.pass();
    // Meets the same damage again, but the operator must hear of it only once.
    watch.pass();
    QCOMPARE(watch.window.damage.size(), 1);
    QVERIFY2(watch.window.damage.front().contains(QStringLiteral("malformed")),
             qPrintable(watch.window.damage.front()));
    QVERIFY(!reading.inTransaction());

    // Other failures are no damage: a locked store says nothing to the operator.
    StoreFixture sound;
    sound.addLink(QStringLiteral("L"), sound.makeFile(QStringLiteral("l.txt"), 3),
                  QStringLiteral("1"));
    Watch held(sound);
    // The wait is meant to run out here, as the lock taken below is not released before the pass
    // ends.
    sound.waitBriefly();
    SQLite::Database other(sound.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    held.pass();
    QVERIFY(held.window.damage.isEmpty());
}

void TestCheckPass::pathThatIsNoUtf8IsMeasuredByItsBytes() {
#ifdef Q_OS_UNIX
    StoreFixture store;
    // Another program named the file in Latin-1 and stored the name as the bytes it had.
    const std::string path = QFile::encodeName(store.folder()).toStdString() + "/caf\xe9.txt";
    // Opened through the C library, which hands the bytes of the name to the system as they are.
    FILE* file = std::fopen(path.c_str(), "wb");
    QVERIFY(file != nullptr);
    std::fputs("123456789", file);
    std::fclose(file);
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    // Bound as a std::string on a plain connection, so the bytes reach the table without a
    // conversion to Qt's text.
    SQLite::Statement insert(other, "INSERT INTO link VALUES ('Latin-1', ?, '4', '')");
    insert.bind(1, path);
    insert.exec();

    Watch watch(store);
    watch.pass();
    // The comparison is made inside SQLite, byte by byte. Reading the path into a QString first
    // could hide a changed byte.
    SQLite::Statement link(other, "SELECT path = ?, dato FROM link");
    link.bind(1, path);
    QVERIFY(link.executeStep());
    QCOMPARE(link.getColumn(0).getInt(), 1);  // the name's bytes stay as they were
    // The nine characters written above, against the stored 4, show that the pass found and
    // measured the right file.
    QCOMPARE(QString::fromStdString(link.getColumn(1).getString()), QStringLiteral("9"));
    QCOMPARE(
        store.rows(QStringLiteral("updates"), {QStringLiteral("desc"), QStringLiteral("dato")}),
        (std::vector<Row>{{QStringLiteral("Latin-1"), QStringLiteral("4")}}));
    // The update names the file by the same bytes, so that it can be viewed.
    SQLite::Statement logged(other, "SELECT count(*) FROM updates WHERE path = ?");
    logged.bind(1, path);
    QVERIFY(logged.executeStep());
    // One update whose path has the very same bytes; a converted path would give 0 here, although
    // the row had been logged.
    QCOMPARE(logged.getColumn(0).getInt(), 1);
#else
    QSKIP("names are text on this system");
#endif
}

// Runs the slots with a core application, without a display; the windows of these tests are fakes.
// The file included after it holds the code that Qt's moc makes for a Q_OBJECT class defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestCheckPass)
#include "tst_checkpass.moc"
