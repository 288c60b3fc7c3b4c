/*
 * Tests the watch that logs changes to linked files between whole check passes, using real files,
 * a real store and real file system events. Watching plays the main window: start() opens the
 * record sets, runs a first pass and lets the runner plan, after which the runner's work enters
 * through the door as handlers. Tests then change files or the store and wait until the updates
 * and link tables, the status or a signal show the result. The wholePasses counter, set to 0 by
 * start(), tells a pass over one link from a pass over all of them. Waits are bounded polls
 * because the events arrive through the event loop.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>
#include <cstdio>

#include "platform/db/Recordset.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/HandlerScope.h"
#include "support/FakeSystem.h"
#include "support/StoreFixture.h"
#include "watch/SettleTimes.h"
#include "watch/WatchBetweenPasses.h"
#include "watch/WatchStatus.h"

using platform::db::Recordset;
using testsupport::Row;
using testsupport::StoreFixture;
using watch::LinkHealth;
using watch::WatchBetweenPasses;

namespace {

// Stands in for the main window. Nested loops go through HandlerScope, not straight to
// loop.exec(), so that the dispatcher knows a handler is waiting and can hold back others. The
// alerts counter shows how often the user would have been told.
class Window : public watch::MainWindowControl {
public:
    int alerts = 0;
    void setWindowStateNormal() override {}
    void execNestedLoop(QEventLoop& loop) override {
        platform::forms::HandlerScope::execNestedLoop(loop);
    }
    void storeIsDamaged(const QString&) override {}
    void updatesAlerted(const watch::UpdatesAlert&) override { ++alerts; }
};

// The main window's side of the watch, on a store with links to files of its folder: its record
// sets, the pass's state, and its door, which runs what comes in as a handler of the window and
// holds it while another handler waits in its nested event loop (the store's connection is then
// in use on a thread of Qt's pool), and which the test may also hold shut.
struct Watching {
    Watching()
        : Data3(store.db(), QStringLiteral("link")),
          Data4(store.db(), QStringLiteral("updates")),
          Data5(store.db(), QStringLiteral("ops")),
          Data6(store.db(), QStringLiteral("temp")) {
        QDir().mkpath(folder());
    }
    // The order matters: the runner goes first so that it starts nothing new, then the pool's
    // threads finish, since they may still be using the store's connection. Only after that do the
    // members, the record sets and the store among them, get destroyed.
    ~Watching() {
        runner.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    QString folder() const { return store.folder() + QStringLiteral("/logs"); }
    QString path(const QString& name) const { return folder() + u'/' + name; }
    // A file and a link to it that stores its length.
    void link(const QString& description, const QString& name, const QByteArray& text) {
        // The stored length equals the file's, so the first pass finds nothing to log: "a\n" is
        // stored as 2. Later rows in updates therefore come from what the test itself changes.
        write(name, text, QIODevice::Truncate);
        store.addLink(description, path(name), QString::number(text.size()));
    }
    // Appends unless told otherwise. The file closes on return, so the text has reached it before
    // the test goes on.
    void write(const QString& name, const QByteArray& text,
               QIODevice::OpenMode mode = QIODevice::Append) const {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | mode));
        file.write(text);
    }

    // The main window as it loads with the watch on: its first pass, and the watch's plan.
    void start() {
        // Links must be added before this, for the first pass and plan to know them.
        for (Recordset* recordset : {&Data3, &Data4, &Data5, &Data6}) {
            recordset->open();
        }
        // The last argument is what the runner calls when it wants every link checked, for
        // instance after lost events. It counts in wholePasses like the test's own calls.
        runner = std::make_unique<WatchBetweenPasses>(records, state, system, window, status,
                                                      door(), [this] { passOverEveryLink(); });
        // Runs with the record sets open and the runner made, but before anything is read for the
        // pass. A test can lock the store at exactly this point.
        if (beforeFirstPass) {
            beforeFirstPass();
        }
        passOverEveryLink();
        // Forgets the first pass, so that a test can expect 0 as long as only single links are
        // checked.
        wholePasses = 0;
    }
    // Gives the runner its way into the window. While held is set, steps are queued in order with
    // their context and not run; letIn() runs them later.
    platform::Door door() {
        return [this](QObject* context, std::function<void()> steps) {
            if (held) {
                waiting.emplace_back(context, std::move(steps));
            } else {
                enter(context, std::move(steps));
            }
        };
    }
    // Dispatches the steps as a request and opens a HandlerScope around them, so they count as a
    // handler of the window, just as passOverEveryLink() does for itself.
    static void enter(QObject* context, std::function<void()> steps) {
        platform::forms::dispatch(platform::forms::Entry::Request, context,
                                  [steps = std::move(steps)] {
                                      const platform::forms::HandlerScope handler;
                                      steps();
                                  });
    }
    // As the main window's button or load runs it: a handler of its own.
    void passOverEveryLink() {
        const platform::forms::HandlerScope handler;
        ++wholePasses;
        // The pass comes before the plan, so that the plan is made from the lengths the pass has
        // just stored. The runner must exist by now, which is why start() creates it first.
        watch::CheckForUpdates(records, state, system, window);
        runner->plan();
    }
    void letIn() {
        // Opened before the queue is worked through, so anything the steps send to the door goes
        // straight in. The queue is emptied by the exchange first, and entries whose context has
        // been destroyed meanwhile are dropped.
        held = false;
        for (auto& [context, steps] : std::exchange(waiting, {})) {
            if (context) {
                enter(context, std::move(steps));
            }
        }
    }
    std::vector<Row> updates() {
        return store.rows(QStringLiteral("updates"),
                          {QStringLiteral("desc"), QStringLiteral("dato")});
    }
    // Gives the length stored for the link with this description, or an empty string if there is
    // no such link.
    QString dato(const QString& description) {
        for (const Row& row :
             store.rows(QStringLiteral("link"), {QStringLiteral("Desc"), QStringLiteral("dato")})) {
            if (row[0] == description) {
                return row[1];
            }
        }
        return {};
    }
    LinkHealth health() const { return status.health(); }

    // Declared first because the record sets are built from its database, and so destroyed last.
    // The runner comes after the records, state, system, window and status it is given, and goes
    // before them.
    StoreFixture store;
    Recordset Data3;
    Recordset Data4;
    Recordset Data5;
    Recordset Data6;
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    testsupport::FakeSystem system;
    Window window;
    watch::WatchStatus status;
    std::unique_ptr<WatchBetweenPasses> runner;
    std::function<void()> beforeFirstPass;
    int wholePasses = 0;
    bool held = false;
    // QPointer turns null when its object is destroyed, which letIn() relies on to skip steps
    // whose owner is gone.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

// The warnings logged while it lives, which Qt Test's own handler gets back afterwards.
class Warnings {
public:
    // While this object lives, messages do not reach Qt Test, so QTest::ignoreMessage has no
    // effect on them. The list starts empty for each object.
    Warnings() : m_previous(qInstallMessageHandler(&Warnings::handle)) { said().clear(); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;
    // Compares only the beginning, since the text after it may vary, such as the reason a read
    // failed.
    bool sayOne(const QString& beginning) const {
        return std::any_of(said().begin(), said().end(),
                           [&](const QString& line) { return line.startsWith(beginning); });
    }

private:
    // Static because a Qt message handler is a plain function with no object to store into. All
    // objects of this class share the one list, so only one should live at a time.
    static QStringList& said() {
        static QStringList lines;
        return lines;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) {
            said() << message;
        }
    }
    QtMessageHandler m_previous;
};

}  // namespace

// Each test builds its own Watching, with its own folder, store and runner, so neither events nor
// logged rows carry over.
class TestWatchPasses : public QObject {
    Q_OBJECT
private slots:
    void eachChangeIsLoggedOnceByAPassOverItsLink_data();
    void eachChangeIsLoggedOnceByAPassOverItsLink();
    void anotherProgramsLinksAreFollowedAtThePoll();
    void aLinkGoneMissingIsToldOnceUntilItComesBack();
    void lostEventsRunAPassOverEveryLink();
    void aChangeBeforeTheWatchIsLoggedWhenItComes();
    void aHeldStoreIsSaidAndTheNextPollPlansAgain();
    void aChangeTheStoreKeptFromBeingLoggedComesWithTheNextPoll();
};

void TestWatchPasses::eachChangeIsLoggedOnceByAPassOverItsLink_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("datoAfter");
    // The file starts as "started\n", 8 bytes. Appending "ok\n" makes 11, the renamed file "saved
    // as\n" has 9, a new or truncated file has 0, and "new" has 3.
    QTest::newRow("append") << "append"
                            << "11";
    QTest::newRow("saved by a rename over it") << "rename"
                                               << "9";
    QTest::newRow("rotated, a new file made") << "create"
                                              << "0";
    QTest::newRow("rotated by copy and truncate") << "copytruncate"
                                                  << "0";
    QTest::newRow("deleted and made again") << "again"
                                            << "3";
}

void TestWatchPasses::eachChangeIsLoggedOnceByAPassOverItsLink() {
    QFETCH(QString, change);
    QFETCH(QString, datoAfter);
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "started\n");
    watching.link(QStringLiteral("b"), QStringLiteral("b.log"), "b\n");
    // Another program stored a length other than c's file's: a pass over every link would log
    // it, a pass over a's alone does not.
    watching.link(QStringLiteral("c"), QStringLiteral("c.log"), "c\n");
    watching.start();
    watching.store.byAnotherProgram(QStringLiteral("UPDATE link SET dato = '1' WHERE Desc = 'c'"));

    const QString a = watching.path(QStringLiteral("a.log"));
    if (change == QLatin1String("append")) {
        watching.write(QStringLiteral("a.log"), "ok\n");
    } else if (change == QLatin1String("rename")) {
        watching.write(QStringLiteral(".a.log.new"), "saved as\n", QIODevice::Truncate);
        // std::rename replaces an existing target in one step, as editors do when saving.
        // QFile::rename would refuse, because a.log is still there.
        QVERIFY(std::rename(qPrintable(watching.path(QStringLiteral(".a.log.new"))),
                            qPrintable(a)) == 0);
    } else if (change == QLatin1String("create")) {
        QVERIFY(QFile::rename(a, a + QStringLiteral(".1")));
        watching.write(QStringLiteral("a.log"), "", QIODevice::Truncate);
    } else if (change == QLatin1String("copytruncate")) {
        QVERIFY(QFile::copy(a, a + QStringLiteral(".1")));
        QVERIFY(QFile::resize(a, 0));
    } else {
        QVERIFY(QFile::remove(a));
        watching.write(QStringLiteral("a.log"), "new", QIODevice::Truncate);
    }
    // The link's new length is stored by the pass, so waiting for it means the pass has been over
    // a's link.
    QTRY_COMPARE_WITH_TIMEOUT(watching.dato(QStringLiteral("a")), datoAfter, 8000);
    // The log row holds the length from before the change, 8, not the new one. One row and one
    // alert show that the several events of, say, a delete and a rewrite led to a single entry.
    QCOMPARE(watching.updates(), (std::vector<Row>{{"a", "8"}}));
    QCOMPARE(watching.window.alerts, 1);
    QCOMPARE(watching.wholePasses, 0);
    QCOMPARE(watching.dato(QStringLiteral("c")), QStringLiteral("1"));
    // A pass over every link after it finds a's change logged already.
    watching.passOverEveryLink();
    // The whole pass now logs c too, with the stored 1 that differs from its 2 bytes, which proves
    // that the earlier pass left it alone.
    QCOMPARE(watching.updates(), (std::vector<Row>{{"a", "8"}, {"c", "1"}}));
}

void TestWatchPasses::anotherProgramsLinksAreFollowedAtThePoll() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.link(QStringLiteral("b"), QStringLiteral("b.log"), "b\n");
    watching.start();
    const QString other = watching.store.folder() + QStringLiteral("/elsewhere");
    QDir().mkpath(other);
    QFile file(other + QStringLiteral("/n.log"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("n\n");
    file.close();
    // The stored 2 is the real length of "n\n", so taking up the new link logs nothing by itself.
    watching.store.byAnotherProgram(
        QStringLiteral("INSERT INTO link (Desc, path, dato, tid) VALUES ('n', '%1', '2', '')")
            .arg(file.fileName()));
    watching.store.byAnotherProgram(QStringLiteral("DELETE FROM link WHERE Desc = 'b'"));
    // Shortened only after both edits, so the next poll finds the new link and the deleted one
    // together.
    watching.runner->setPollInterval(std::chrono::seconds(1));
    // The folders are logs, still needed for a, and elsewhere, for n. The two links are a and n;
    // with b still followed there would be three.
    QTRY_COMPARE_WITH_TIMEOUT(watching.health().folders, 2, 5000);
    QCOMPARE(watching.health().atOnce.count, 2);
    QCOMPARE(watching.wholePasses, 0);
    // The new link's folder is watched: its change is logged within the settle time.
    QVERIFY(file.open(QIODevice::Append));
    file.write("more\n");
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(watching.updates(), (std::vector<Row>{{"n", "2"}}), 8000);
}

void TestWatchPasses::aLinkGoneMissingIsToldOnceUntilItComesBack() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.link(QStringLiteral("b"), QStringLiteral("b.log"), "b\n");
    watching.start();
    // The spy is connected before the file goes, so no signal can be missed.
    QSignalSpy told(watching.runner.get(), &WatchBetweenPasses::wentMissing);
    const QString a = watching.path(QStringLiteral("a.log"));
    // Each ignoreMessage covers one message and fails the test if it never comes. The second loss
    // further down therefore needs a call of its own.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("A linked file is missing: a (%1)").arg(a)));
    QVERIFY(QFile::remove(a));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 8000);
    QCOMPARE(told.first().at(0).value<QList<LinkHealth::Link>>(),
             (QList<LinkHealth::Link>{{1, "a", a}}));
    QCOMPARE(watching.health().missing.count, 1);
    // A pass over every link and its new plan tell nothing more.
    watching.passOverEveryLink();
    QCOMPARE(told.size(), 1);
    // Back under its name, it is logged and counted fine.
    watching.write(QStringLiteral("a.log"), "back again\n", QIODevice::Truncate);
    QTRY_COMPARE_WITH_TIMEOUT(watching.health().missing.count, 0, 8000);
    // The loss itself logged nothing and left the stored 2 in place. The return with 11 bytes is
    // then logged as one change from 2.
    QCOMPARE(watching.updates(), (std::vector<Row>{{"a", "2"}}));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("A linked file is missing: a (%1)").arg(a)));
    QVERIFY(QFile::remove(a));
    // Coming back ended the first loss, so the second one is told anew.
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 8000);
}

void TestWatchPasses::lostEventsRunAPassOverEveryLink() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.link(QStringLiteral("b"), QStringLiteral("b.log"), "b\n");
    watching.start();
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limit.open(QIODevice::ReadOnly));
    // The test reads the kernel's limit, as it differs between machines. With 16384, the loop
    // writes 16484 times and changes a.log about halfway.
    const int queued = limit.readAll().trimmed().toInt();
    QVERIFY(queued > 0);
    // While a handler waits, more events come than the kernel keeps: a's among them.
    watching.held = true;
    QFile first(watching.path(QStringLiteral("busy-1.txt")));
    QFile second(watching.path(QStringLiteral("busy-2.txt")));
    // Unbuffered, so each write reaches the kernel as a call and an event of its own; buffering
    // would join many into one.
    QVERIFY(first.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QVERIFY(second.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (int i = 0; i < queued + 100; ++i) {
        // In turns, or the kernel would merge the events of one file.
        (i % 2 == 0 ? first : second).write("x");
        if (i == queued / 2) {
            watching.write(QStringLiteral("a.log"), "more\n");
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!watching.waiting.empty(), 5000);
    watching.letIn();
    // With events lost, the runner cannot tell which links changed, so it asks for one pass over
    // all of them. That pass finds a's change by comparing lengths.
    QTRY_COMPARE_WITH_TIMEOUT(watching.wholePasses, 1, 5000);
    QCOMPARE(watching.updates(), (std::vector<Row>{{"a", "2"}}));
    // Watched as before by the plan the pass made.
    watching.write(QStringLiteral("b.log"), "more\n");
    QTRY_COMPARE_WITH_TIMEOUT(watching.updates(), (std::vector<Row>{{"a", "2"}, {"b", "2"}}), 8000);
    // Still 1: b's change was logged by a pass over its own link, not by another whole pass.
    QCOMPARE(watching.wholePasses, 1);
}

void TestWatchPasses::aChangeBeforeTheWatchIsLoggedWhenItComes() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.link(QStringLiteral("b"), QStringLiteral("b.log"), "b\n");
    watching.start();
    // The option saved on while the main window was loaded: no pass, only the watch's plan, of
    // links whose files changed since the last pass.
    watching.runner.reset();
    watching.write(QStringLiteral("b.log"), "while nobody watched\n");
    // The callback for a whole pass does nothing here, so the row for b can only come from the
    // plan noticing that the file no longer has its stored length.
    watching.runner = std::make_unique<WatchBetweenPasses>(watching.records, watching.state,
                                                           watching.system, watching.window,
                                                           watching.status, watching.door(), [] {});
    {
        const platform::forms::HandlerScope load;
        watching.runner->plan();
    }
    QTRY_COMPARE_WITH_TIMEOUT(watching.updates(), (std::vector<Row>{{"b", "2"}}), 8000);
}

void TestWatchPasses::aHeldStoreIsSaidAndTheNextPollPlansAgain() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.store.waitBriefly();
    std::optional<testsupport::StoreHolder> holder;
    // Takes the lock when the record sets are already open, so it is the pass and the plan that
    // meet it, each with its own warning.
    watching.beforeFirstPass = [&] { holder.emplace(watching.store.storeFile()); };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^The watch between passes cannot read the links "
                                           "\\(.*\\); it tries again at the next pass or poll")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The check pass stopped")));
    watching.start();
    // No plan could be made, so the watch does not claim to be running yet. The poll after the
    // lock is released makes it.
    QCOMPARE(watching.status.state(), watch::WatchStatus::State::Starting);
    holder.reset();
    watching.runner->setPollInterval(std::chrono::seconds(1));
    QTRY_COMPARE_WITH_TIMEOUT(watching.status.state(), watch::WatchStatus::State::Watching, 5000);
    watching.write(QStringLiteral("a.log"), "more\n");
    QTRY_COMPARE_WITH_TIMEOUT(watching.updates(), (std::vector<Row>{{"a", "2"}}), 8000);
}

void TestWatchPasses::aChangeTheStoreKeptFromBeingLoggedComesWithTheNextPoll() {
    Watching watching;
    watching.link(QStringLiteral("a"), QStringLiteral("a.log"), "a\n");
    watching.start();
    watching.store.waitBriefly();
    // Collects any number of warnings, whereas ignoreMessage would need one call for each.
    const Warnings warnings;
    std::optional<testsupport::StoreHolder> holder(std::in_place, watching.store.storeFile());
    watching.write(QStringLiteral("a.log"), "more\n");
    // Its pass and the look after it find the store held by another program.
    QTRY_VERIFY_WITH_TIMEOUT(
        warnings.sayOne(QStringLiteral("The watch between passes cannot read the links")), 8000);
    QVERIFY(warnings.sayOne(QStringLiteral("The check pass stopped")));
    holder.reset();
    // Checked once the lock is gone: the failed pass left no row behind, so the row that follows
    // comes from the poll.
    QVERIFY(watching.updates().empty());
    watching.runner->setPollInterval(std::chrono::seconds(1));
    QTRY_COMPARE_WITH_TIMEOUT(watching.updates(), (std::vector<Row>{{"a", "2"}}), 8000);
    // The poll caught up by checking a's link alone, without a whole pass.
    QCOMPARE(watching.wholePasses, 0);
}

QTEST_MAIN(TestWatchPasses)
#include "tst_watchpasses.moc"
