/*
 * Checks at which ticks the schedule runs a check pass. A test sets a made-up time and an SE
 * option in a real store, calls ScheduleTick and counts the calls of the pass it hands over. Two
 * causes are told apart: the first tick of a ScheduleState, which runs a pass whatever the time,
 * and a time listed for the stored interval code. Further cases cover the order of steps within a
 * tick, and an ops record set that is closed or locked by another connection.
 */
#include <SQLiteCpp/Database.h>

#include <QtTest>

#include "platform/db/Recordset.h"
#include "support/FakeSystem.h"
#include "support/StoreFixture.h"
#include "watch/CheckForUpdates.h"
#include "watch/CheckSchedule.h"

using platform::db::Recordset;
using testsupport::StoreFixture;

namespace {

// The times each interval code lists; codes 1 to 3 by minutes and seconds.
const QHash<int, QStringList> kListed = {
    {1, {"00:00", "10:00", "20:00", "30:00", "40:00", "50:00"}},
    {2, {"00:00", "30:00"}},
    {3, {"00:00"}},
    {4,
     {"00:00:00", "02:00:00", "04:00:00", "06:00:00", "08:00:00", "10:00:00", "12:00:00",
      "14:00:00", "16:00:00", "18:00:00", "20:00:00", "22:00:00"}},
    {5, {"00:00:00", "04:00:00", "08:00:00", "12:00:00", "16:00:00", "20:00:00"}},
    {6, {"00:00:00", "12:00:00"}},
    {7, {"00:00:00"}},
};

// Wraps at midnight, as QTime::addSecs does: 00:00:00 shifted by -1 gives 23:59:59, so the row
// before a midnight entry still holds a valid time.
QString shifted(const QString& time, int seconds) {
    return QTime::fromString(time, QStringLiteral("HH:mm:ss"))
        .addSecs(seconds)
        .toString(QStringLiteral("HH:mm:ss"));
}

// A main window's schedule over a real store: it counts the passes it is asked to run.
struct Schedule {
    explicit Schedule(StoreFixture& store, const QString& se)
        : Data5(store.db(), QStringLiteral("ops")) {
        // The option is written before Data5 opens, so the record set finds this code from its
        // first read on.
        store.setOption(QStringLiteral("SE"), se);
        Data5.open();
    }
    void tick(const QString& time) {
        system.time = time;
        watch::ScheduleTick(state, Data5, system, [this] { ++passes; });
    }
    Recordset Data5;
    watch::ScheduleState state;
    testsupport::FakeSystem system;
    int passes = 0;
};

}  // namespace

// Qt Test pairs each slot with the _data slot of its name. Each test builds its own StoreFixture,
// so no option or flag passes from one to the next.
class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void everyCodeAgainstItsTimes_data();
    void everyCodeAgainstItsTimes();
    void firstTickRunsWhateverTheTimeAndCode_data();
    void firstTickRunsWhateverTheTimeAndCode();
    void firstTickOnAMatchingTimeRunsTwiceAndLogsOnce();
    void clockIsReadAfterTheFirstPass();
    void optionsThatNameNoInterval_data();
    void optionsThatNameNoInterval();
    void failingOptionsEndTheTickSilently();
    void heldStoreKeepsTheCodeAsLastRead();
};

void TestSchedule::everyCodeAgainstItsTimes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("passes");
    for (int code = 1; code <= 7; ++code) {
        for (const QString& listed : kListed[code]) {
            // Codes 1 to 3 match at any hour.
            const QStringList hours =
                code <= 3 ? QStringList{"00:", "07:", "23:"} : QStringList{""};
            for (const QString& hour : hours) {
                // For codes 1 to 3 the hour completes the listed minutes: "07:" and "10:00" give
                // 07:10:00, whose neighbours 07:09:59 and 07:10:01 must not match. For codes 4 to
                // 7 the listed time is whole already.
                const QString time = hour + listed;
                QTest::addRow("code %d at %s", code, qPrintable(time)) << code << time << 1;
                QTest::addRow("code %d a second before %s", code, qPrintable(time))
                    << code << shifted(time, -1) << 0;
                QTest::addRow("code %d a second after %s", code, qPrintable(time))
                    << code << shifted(time, 1) << 0;
            }
        }
    }
    // This row and the four after it take a time listed for another code but not for their own:
    // 02:00:00 belongs to code 4, not to 5. Codes 0 and 8 lie just outside the range.
    QTest::newRow("code 4 at an odd hour") << 4 << "13:00:00" << 0;
    QTest::newRow("code 5 at 02:00") << 5 << "02:00:00" << 0;
    QTest::newRow("code 6 at 06:00") << 6 << "06:00:00" << 0;
    QTest::newRow("code 7 at noon") << 7 << "12:00:00" << 0;
    QTest::newRow("code 2 at 10 past") << 2 << "08:10:00" << 0;
    QTest::newRow("code 0") << 0 << "00:00:00" << 0;
    QTest::newRow("code 8") << 8 << "00:00:00" << 0;
}

void TestSchedule::everyCodeAgainstItsTimes() {
    QFETCH(int, code);
    QFETCH(QString, time);
    QFETCH(int, passes);
    QCOMPARE(watch::matchingCheckTimes(code, time), passes);

    // The same through a tick that follows the first one.
    StoreFixture store;
    Schedule schedule(store, QString::number(code));
    // The value 2 marks the first pass as already run, so only a match with the time can cause a
    // pass here.
    schedule.state.FirstCheckPending = 2;
    schedule.tick(time);
    QCOMPARE(schedule.passes, passes);
}

void TestSchedule::firstTickRunsWhateverTheTimeAndCode_data() {
    QTest::addColumn<QString>("se");
    QTest::addColumn<QString>("time");
    QTest::newRow("12 hours, morning") << "6"
                                       << "09:31:17";
    QTest::newRow("10 minutes, odd second") << "1"
                                            << "23:59:57";
    QTest::newRow("no interval") << ""
                                 << "00:00:01";
}

void TestSchedule::firstTickRunsWhateverTheTimeAndCode() {
    QFETCH(QString, se);
    QFETCH(QString, time);
    StoreFixture store;
    Schedule schedule(store, se);
    schedule.tick(time);
    QCOMPARE(schedule.passes, 1);
    QCOMPARE(schedule.state.FirstCheckPending, 2);
    // Neither the same time again nor the next second adds a pass, as none of them is listed: code
    // 6 has neither 09:31:17 nor 09:31:18.
    schedule.tick(time);
    schedule.tick(shifted(time, 1));
    QCOMPARE(schedule.passes, 1);
}

void TestSchedule::firstTickOnAMatchingTimeRunsTwiceAndLogsOnce() {
    StoreFixture store;
    // The link stores 1 for a file made with 9, which gives the first pass a difference to log.
    store.addLink(QStringLiteral("L"), store.makeFile(QStringLiteral("l.txt"), 9),
                  QStringLiteral("1"));
    Schedule schedule(store, QStringLiteral("4"));
    Recordset Data3(store.db(), QStringLiteral("link"));
    Recordset Data4(store.db(), QStringLiteral("updates"));
    Recordset Data6(store.db(), QStringLiteral("temp"));
    for (Recordset* records : {&Data3, &Data4, &Data6}) {
        records->open();
    }
    watch::MainRecordsets records{Data3, Data4, schedule.Data5, Data6};
    watch::CheckState state;
    struct : watch::MainWindowControl {
        void setWindowStateNormal() override {}
        void execNestedLoop(QEventLoop& loop) override { loop.exec(); }
        void storeIsDamaged(const QString& /*reason*/) override {}
    } window;
    int passes = 0;
    schedule.system.time = QStringLiteral("14:00:00");
    watch::ScheduleTick(schedule.state, schedule.Data5, schedule.system, [&] {
        ++passes;
        watch::CheckForUpdates(records, state, schedule.system, window);
    });
    // One pass is the first tick's own, the other comes from 14:00:00 being listed for code 4. The
    // first brings the link up to date, so the second has nothing left to log and updates keeps
    // one row.
    QCOMPARE(passes, 2);
    QCOMPARE(store.rows(QStringLiteral("updates"), {"dato"}).size(), 1u);
}

void TestSchedule::clockIsReadAfterTheFirstPass() {
    StoreFixture store;
    Schedule schedule(store, QStringLiteral("3"));
    schedule.system.time = QStringLiteral("10:59:59");
    int passes = 0;
    // The first pass takes long enough for the clock to reach the full hour.
    watch::ScheduleTick(schedule.state, schedule.Data5, schedule.system, [&] {
        // With the flag at 2 before the pass starts, a tick arriving during the pass would count
        // as a later one and not run the first pass again.
        if (schedule.state.FirstCheckPending != 2) {
            QFAIL("the flag must change before the pass runs");
        }
        ++passes;
        schedule.system.time = QStringLiteral("11:00:00");
    });
    // 10:59:59 is not listed for code 3 but 11:00:00 is. A clock read at the start of the tick
    // would therefore give 1 here, not 2.
    QCOMPARE(passes, 2);
}

void TestSchedule::optionsThatNameNoInterval_data() {
    QTest::addColumn<QString>("se");
    QTest::addColumn<int>("passes");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("8") << "8" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // The blank and the letter do not spoil the code: it is read as 3, which lists 16:00:00.
    QTest::newRow("blank, 3 and a letter") << " 3x" << 1;
    QTest::newRow("3.5") << "3.5" << 0;
}

void TestSchedule::optionsThatNameNoInterval() {
    QFETCH(QString, se);
    QFETCH(int, passes);
    StoreFixture store;
    Schedule schedule(store, se);
    schedule.tick(QStringLiteral("15:00:01"));
    QCOMPARE(schedule.passes, 1);  // the first tick's pass
    // Codes 1 to 5 all list 16:00:00, so an option misread as one of them would show up as an
    // extra pass.
    schedule.tick(QStringLiteral("16:00:00"));
    QCOMPARE(schedule.passes, 1 + passes);
}

void TestSchedule::failingOptionsEndTheTickSilently() {
    StoreFixture store;
    Schedule schedule(store, QStringLiteral("1"));
    // The code cannot be read from a closed record set. The first pass does not depend on it and
    // still runs, but 10:10:00 and 10:20:00 add none, although code 1 lists both.
    schedule.Data5.close();
    schedule.tick(QStringLiteral("10:10:00"));
    QCOMPARE(schedule.passes, 1);
    schedule.tick(QStringLiteral("10:20:00"));
    QCOMPARE(schedule.passes, 1);
}

void TestSchedule::heldStoreKeepsTheCodeAsLastRead() {
    StoreFixture store;
    Schedule schedule(store, QStringLiteral("1"));
    schedule.tick(QStringLiteral("12:00:01"));  // the first tick's pass
    QCOMPARE(schedule.passes, 1);
    SQLite::Database other(store.storeFile().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    // The new code stays uncommitted during the next tick, so the schedule has only the 1 it read
    // before.
    other.exec("UPDATE ops SET SE = '8'");
    QElapsedTimer clock;
    clock.start();
    schedule.tick(QStringLiteral("12:10:00"));
    // Far short of the store's 5 s wait for a lock: the tick did not wait for one.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // 12:10:00 is listed for code 1 and code 8 has no times, so this second pass shows that the
    // old code was used.
    QCOMPARE(schedule.passes, 2);
    other.exec("COMMIT");
    // The next tick reads what the other program wrote, a code with no times.
    schedule.tick(QStringLiteral("12:20:00"));
    QCOMPARE(schedule.passes, 2);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
