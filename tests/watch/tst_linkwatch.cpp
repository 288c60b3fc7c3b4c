/*
 * Changes real files and folders and checks which links LinkWatch asks a pass for, when, and how
 * it reports on them. The fixture holds two linked files; planOf() walks the links into a plan,
 * usePlan() puts it in use, and from then on changes settle and come out as changesSettled with
 * the link ids, which a QSignalSpy collects. The watch needs a running event loop for this, so a
 * test waits on the spy or processes events before it compares. The settle times and the queue of
 * passes are also tested alone, without files.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "watch/LinkWatch.h"
#include "watch/PassQueue.h"
#include "watch/SettleTimes.h"
#include "watch/WatchPlan.h"

using watch::LinkHealth;
using watch::LinkWatch;
using watch::SettleTimes;
using watch::WatchMemory;

namespace {

struct Link {
    qint64 id;
    QByteArray description;
    QByteArray path;
};

// The links as a pass leaves them: each with the length of its file as stored.
watch::LinkWalk walkOf(const std::vector<Link>& links) {
    // The walk refers to the vector and does not copy it, so it must not outlive the links. The
    // length is read as the walk runs, so a plan made from it finds stored and present length
    // alike.
    return [&links](const std::function<void(const watch::LinkSeen&)>& visit) {
        for (const Link& link : links) {
            const platform::PathState state = platform::pathState(link.path);
            visit({link.id, link.path, static_cast<double>(state.length)});
        }
    };
}

watch::Describe describeOf(const std::vector<Link>& links) {
    return [&links](qint64 id) {
        for (const Link& link : links) {
            if (link.id == id) {
                return QString::fromUtf8(link.description);
            }
        }
        return QString();
    };
}

// The plan a pass over every link makes, after the plan in use.
std::unique_ptr<watch::WatchPlan> planOf(const LinkWatch& watch, const std::vector<Link>& links,
                                         const watch::LinkWalk& walk) {
    // The watch's events and its present plan go in, so the new plan can build on what is already
    // watched. The callback lets it ask whether a missing link was told before.
    return watch::planWatch(watch.events(), watch.plan(), walk, describeOf(links),
                            [&watch](qint64 id) { return watch.toldMissing(id); });
}

LinkHealth::Link named(const Link& link) {
    return {link.id, QString::fromUtf8(link.description), QString::fromUtf8(link.path)};
}

void write(const QString& path, const QByteArray& bytes,
           QIODevice::OpenMode mode = QIODevice::Append) {
    QFile file(path);
    // Append adds to the file or makes it; Truncate empties one that is there. The file closes as
    // the function returns, which flushes the bytes and ends the burst of events.
    QVERIFY2(file.open(QIODevice::WriteOnly | mode), qPrintable(path));
    file.write(bytes);
}

// The ids of every pass asked for so far.
std::set<qint64> idsOf(const QSignalSpy& spy) {
    // A set, because the same link may be named in more than one signal. Where the number of
    // signals matters, a test looks at the spy's size instead.
    std::set<qint64> ids;
    for (const QList<QVariant>& call : spy) {
        for (const qint64 id : call.at(0).value<QList<qint64>>()) {
            ids.insert(id);
        }
    }
    return ids;
}

// A folder of linked files and unlinked ones, watched as the program watches them.
class WatchedFolderFixture {
public:
    // The memory is declared before the watch that is built on it, so it also outlives it. A
    // second LinkWatch can be started on the same memory, as
    // aMissingLinkIsToldOnceUntilItComesBack does.
    WatchedFolderFixture() : watch(memory) {
        folder = dir.filePath(QStringLiteral("logs"));
        QDir().mkpath(folder);
        for (const char* name : {"a.log", "b.log", "other.txt"}) {
            write(folder + u'/' + QLatin1String(name), "start\n");
        }
        // other.txt gets no link: it is the file in the watched folder whose events must not ask
        // for a pass.
        links = {{1, "a", (folder + QStringLiteral("/a.log")).toUtf8()},
                 {2, "b", (folder + QStringLiteral("/b.log")).toUtf8()}};
    }
    void plan() { watch.usePlan(planOf(watch, links, walkOf(links))); }
    QString path(const char* name) const { return folder + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    QString folder;
    std::vector<Link> links;
    WatchMemory memory;
    LinkWatch watch;
};

// Waits for the first pass asked for, and says which links it was for.
std::set<qint64> firstSettled(QSignalSpy& spy, int timeoutMs = 8000) {
    // The signal may have come before this call, and wait() answers to a new one, so the spy is
    // checked first. The 8 seconds leave room for the longest settle time of five. A timeout gives
    // an empty set, which no caller expects.
    if (spy.isEmpty() && !spy.wait(timeoutMs)) {
        return {};
    }
    return idsOf(spy);
}

bool canMountFuse() {
    // Mounting needs root, the bindfs program and the FUSE device; if one is lacking, the test
    // that mounts is skipped.
    return ::geteuid() == 0 &&
           !QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty() &&
           QFile::exists(QStringLiteral("/dev/fuse"));
}

}  // namespace

class TestLinkWatch : public QObject {
    Q_OBJECT
private slots:
    void settledAfterAQuietSecondOrFiveSecondsAtMost_data();
    void settledAfterAQuietSecondOrFiveSecondsAtMost();
    void changesOfALinkedFileAreNoticed_data();
    void changesOfALinkedFileAreNoticed();
    void eventsOfUnlinkedFilesAskForNoPass();
    void everythingWaitsAtTheDoor();
    void eachFolderIsWatchedOnce();
    void aFolderDeletedAndMadeAgainIsWatchedAgain();
    void aRenamedFolderIsNoLongerTheLinks();
    void aChangeBeforeTheWatchWasThereIsNoticed();
    void healthTellsHowEachLinkIsWatched();
    void aMissingLinkIsToldOnceUntilItComesBack();
    void aFilesystemThatTellsNothingIsPolled();
    void theWatchLimitReachedHalfWay();
    void aPassAskedForDuringAnotherWaitsForIt_data();
    void aPassAskedForDuringAnotherWaitsForIt();
};

void TestLinkWatch::settledAfterAQuietSecondOrFiveSecondsAtMost_data() {
    QTest::addColumn<QList<qint64>>("events");  // of one file, in ms
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<qint64>("nextDue");
    // A file is due at the earlier of its last event plus 1000 ms and its first event plus 5000
    // ms. Events at 0 and 700 give 1700; events from 0 to 4700 give 5000, not 5700.
    QTest::newRow("one event, before a quiet second")
        << QList<qint64>{0} << 850LL << false << 1000LL;
    QTest::newRow("one event, a quiet second on") << QList<qint64>{0} << 1000LL << true << 1000LL;
    QTest::newRow("a later event starts the second again")
        << QList<qint64>{0, 700} << 1200LL << false << 1700LL;
    // Written without a quiet second: looked at five seconds after the first event all the same.
    QTest::newRow("never quiet, before five seconds")
        << QList<qint64>{0, 800, 1600, 2400, 3200, 4000, 4700} << 4850LL << false << 5000LL;
    QTest::newRow("never quiet, five seconds on")
        << QList<qint64>{0, 800, 1600, 2400, 3200, 4000, 4700} << 5000LL << true << 5000LL;
}

void TestLinkWatch::settledAfterAQuietSecondOrFiveSecondsAtMost() {
    QFETCH(QList<qint64>, events);
    QFETCH(qint64, now);
    QFETCH(bool, settled);
    QFETCH(qint64, nextDue);
    SettleTimes times;
    for (const qint64 at : events) {
        times.touch(7, at);
    }
    // Another file, written later, waits on its own.
    times.touch(8, now);
    // File 8 is due a second after now, later than file 7 in each row of the data, so the next due
    // time is that of file 7.
    QCOMPARE(times.nextDue(), std::optional<qint64>(nextDue));
    const std::vector<qint64> taken = times.takeSettled(now);
    QCOMPARE(taken, settled ? std::vector<qint64>{7} : std::vector<qint64>{});
    QVERIFY(!times.isEmpty());
    // Ids already taken are gone from the times. Five seconds on, the rest must be settled: file
    // 8, and file 7 too where it was not yet due. The test does not rely on the order of the ids,
    // hence the sort.
    std::vector<qint64> later = times.takeSettled(now + SettleTimes::kLongestMs);
    std::sort(later.begin(), later.end());
    QCOMPARE(later, settled ? std::vector<qint64>{8} : (std::vector<qint64>{7, 8}));
    QVERIFY(times.isEmpty());
    QCOMPARE(times.nextDue(), std::nullopt);
}

void TestLinkWatch::changesOfALinkedFileAreNoticed_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("append") << "append";
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("saved by a rename over it") << "rename";
    QTest::newRow("rotated") << "rotate";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("a new file under its name") << "new";
}

void TestLinkWatch::changesOfALinkedFileAreNoticed() {
    QFETCH(QString, change);
    WatchedFolderFixture fixture;
    // A file saved by a rename is watched on afterwards too: the watch is the folder's.
    for (int round = 0; round < 2; ++round) {
        fixture.plan();
        // The spy is new in each round, so signals it would have caught in the round before do not
        // count.
        QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
        QElapsedTimer clock;
        clock.start();
        const QString a = fixture.path("a.log");
        if (change == QLatin1String("append")) {
            write(a, "more\n");
        } else if (change == QLatin1String("truncate")) {
            QVERIFY(QFile::resize(a, 2));
        } else if (change == QLatin1String("rename")) {
            // The name written to is not linked, so it is the rename onto a.log that must be
            // noticed.
            write(fixture.path(".a.log.new"), "saved anew\n", QIODevice::Truncate);
            QVERIFY(::rename(qPrintable(fixture.path(".a.log.new")), qPrintable(a)) == 0);
        } else if (change == QLatin1String("rotate")) {
            QVERIFY(::rename(qPrintable(a), qPrintable(fixture.path("a.log.1"))) == 0);
            write(a, "", QIODevice::Truncate);
        } else if (change == QLatin1String("delete")) {
            QVERIFY(QFile::remove(a));
        } else {
            // The deletion has to settle and be cleared from the spy first, or its signal would
            // pass for that of the new file.
            QVERIFY(QFile::remove(a));
            QVERIFY(settled.wait(8000));
            settled.clear();
            write(a, "new\n", QIODevice::Truncate);
        }
        // Link 1 alone: b.log lies in the same folder and did not change.
        QCOMPARE(firstSettled(settled), std::set<qint64>{1});
        // The settle time: a quiet second after the last event, less the slack of a burst.
        QVERIFY2(clock.elapsed() >= SettleTimes::kQuietMs - SettleTimes::kTogetherMs,
                 qPrintable(QString::number(clock.elapsed())));
        if (change == QLatin1String("delete")) {
            // The next round needs a file to delete again.
            write(a, "back\n", QIODevice::Truncate);
        }
    }
}

void TestLinkWatch::eventsOfUnlinkedFilesAskForNoPass() {
    WatchedFolderFixture fixture;
    fixture.plan();
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    // A busy folder: a log of another program written, rotated and made anew.
    for (int i = 0; i < 2000; ++i) {
        // Opening for append makes the file anew after a rename has taken it away, at i = 0, 500,
        // 1000 and 1500. The folder's watch gets the events of this, though they belong to no
        // link.
        write(fixture.path("other.txt"), "line\n");
        if (i % 500 == 0) {
            QVERIFY(::rename(qPrintable(fixture.path("other.txt")),
                             qPrintable(fixture.path("other.txt.1"))) == 0);
        }
    }
    QCoreApplication::processEvents();
    write(fixture.path("b.log"), "more\n");
    QCOMPARE(firstSettled(settled), std::set<qint64>{2});
    // One signal in total, the one for b.log, shows that the flood before it asked for nothing.
    QCOMPARE(settled.size(), 1);
}

// A door that keeps what comes in until it is let in, as one that a handler's wait closes.
struct HeldDoor {
    platform::Door door() {
        // The steps are stored, not run. The context goes into a QPointer, which turns null when
        // the object is destroyed.
        return [this](QObject* context, std::function<void()> steps) {
            held.emplace_back(context, std::move(steps));
        };
    }
    void letIn() {
        // Taking the list out first leaves held empty, so a step that sends another through the
        // door adds it for the next letIn() and does not change the vector being walked. Steps
        // whose context is gone are dropped, as they may refer to it.
        for (auto& [context, steps] : std::exchange(held, {})) {
            if (context) {
                steps();
            }
        }
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> held;
};

void TestLinkWatch::everythingWaitsAtTheDoor() {
    WatchedFolderFixture fixture;
    HeldDoor door;
    // The door goes in before the plan, so the first event already meets it.
    fixture.watch.setDoor(door.door());
    fixture.plan();
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    QSignalSpy polled(&fixture.watch, &LinkWatch::pollDue);
    write(fixture.path("a.log"), "more\n");
    // The events wait in the kernel, and what comes meanwhile waits with them.
    QTRY_COMPARE_WITH_TIMEOUT(door.held.size(), std::size_t{1}, 5000);
    write(fixture.path("b.log"), "more\n");
    door.letIn();
    // Read now; the files settle, and their pass too waits to be let in, with a poll's.
    fixture.watch.setPollInterval(std::chrono::seconds(1));
    QTRY_COMPARE_WITH_TIMEOUT(door.held.size(), std::size_t{2}, 8000);
    // Both signals are sent from within the held steps, so the spies stay empty until letIn() runs
    // them.
    QVERIFY(settled.isEmpty());
    QVERIFY(polled.isEmpty());
    door.letIn();
    // Every step let in once, each step asking for what had come by then: nothing is lost.
    QCOMPARE(idsOf(settled), (std::set<qint64>{1, 2}));
    QCOMPARE(polled.size(), 1);
}

void TestLinkWatch::eachFolderIsWatchedOnce() {
    WatchedFolderFixture fixture;
    const QString other = fixture.dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    write(other + QStringLiteral("/c.log"), "c\n");
    // The same folder through a symbolic link, and by a name with a needless slash.
    const QString alias = fixture.dir.filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(fixture.folder, alias));
    fixture.links.push_back({3, "c", (other + QStringLiteral("/c.log")).toUtf8()});
    fixture.links.push_back(
        {4, "a through the alias", (alias + QStringLiteral("/a.log")).toUtf8()});
    fixture.links.push_back(
        {5, "b with a slash", (fixture.folder + QStringLiteral("//b.log")).toUtf8()});
    fixture.plan();
    // Going by spelling there would be four folders: logs, alias, other and logs with the extra
    // slash. Three of them are the same folder, so two are watched for the five links.
    QCOMPARE(fixture.watch.health().folders, 2);
    QCOMPARE(fixture.watch.health().atOnce.count, 5);
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    write(fixture.path("a.log"), "more\n");
    // Links 1 and 4 reach the same file by two paths, so one write asks for both; link 5 names
    // b.log and stays out.
    QCOMPARE(firstSettled(settled), (std::set<qint64>{1, 4}));
}

void TestLinkWatch::aFolderDeletedAndMadeAgainIsWatchedAgain() {
    WatchedFolderFixture fixture;
    fixture.plan();
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    // plan() is not called again in this test: the watch itself has to notice that the folder is
    // gone and, later, that it is back.
    QVERIFY(QDir(fixture.folder).removeRecursively());
    QCOMPARE(firstSettled(settled), (std::set<qint64>{1, 2}));
    settled.clear();
    // Made again with one of its files, which a pass then finds.
    QDir().mkpath(fixture.folder);
    // No event loop runs between making the folder and this write, so the file can be there before
    // the folder is watched again. It has to be found all the same.
    write(fixture.path("a.log"), "back\n");
    // Waits until link 1 turns up in some signal; that link 2 may be asked for as well does not
    // matter here.
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(settled).count(1) == 1, 8000);
    // And watched as before: a later write is seen.
    settled.clear();
    write(fixture.path("b.log"), "new\n");
    QCOMPARE(firstSettled(settled), std::set<qint64>{2});
}

void TestLinkWatch::aRenamedFolderIsNoLongerTheLinks() {
    WatchedFolderFixture fixture;
    fixture.plan();
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    const QString moved = fixture.dir.filePath(QStringLiteral("moved"));
    // An inotify watch follows the folder itself, not its name. If it were left on, the write in
    // the moved folder would be reported as one to a.log.
    QVERIFY(QDir().rename(fixture.folder, moved));
    QCOMPARE(firstSettled(settled), (std::set<qint64>{1, 2}));
    settled.clear();
    // Its files are no link's now: a write there asks for nothing, and the folder's return does.
    write(moved + QStringLiteral("/a.log"), "elsewhere\n");
    QVERIFY(QDir().rename(moved, fixture.folder));
    QCOMPARE(firstSettled(settled), (std::set<qint64>{1, 2}));
    settled.clear();
    write(fixture.path("a.log"), "at home\n");
    QCOMPARE(firstSettled(settled), std::set<qint64>{1});
}

void TestLinkWatch::aChangeBeforeTheWatchWasThereIsNoticed() {
    WatchedFolderFixture fixture;
    // The pass stored b's length before a program appended to it; the watch came after the
    // append.
    watch::LinkWalk stored = [&](const std::function<void(const watch::LinkSeen&)>& visit) {
        walkOf(fixture.links)([&](const watch::LinkSeen& link) {
            watch::LinkSeen seen = link;
            if (link.id == 2) {
                // One less than the file holds, 5 stored against 6 on disk, as if a byte had come
                // after the pass. No event follows, so the signal must come from comparing the two
                // lengths.
                seen.storedValue -= 1;
            }
            visit(seen);
        });
    };
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    fixture.watch.usePlan(planOf(fixture.watch, fixture.links, stored));
    QCOMPARE(firstSettled(settled), std::set<qint64>{2});
}

void TestLinkWatch::healthTellsHowEachLinkIsWatched() {
    WatchedFolderFixture fixture;
    const QString fifo = fixture.path("fifo");
    QVERIFY(::mkfifo(qPrintable(fifo), 0600) == 0);
    const QString loop = fixture.path("loop");
    QVERIFY(QFile::link(loop, loop));
    fixture.links.push_back({3, "gone", fixture.path("gone.log").toUtf8()});
    // A FIFO is never opened, or the plan would wait for a writer for ever.
    fixture.links.push_back({4, "a fifo", fifo.toUtf8()});
    fixture.links.push_back({5, "a folder", fixture.dir.path().toUtf8()});
    fixture.links.push_back({6, "a loop", loop.toUtf8()});
    fixture.links.push_back(
        {7, "in no folder", fixture.dir.filePath(QStringLiteral("none/x.log")).toUtf8()});
    // The two missing files are told.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^A linked file is missing: gone ")));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^A linked file is missing: in no folder ")));
    // QtTest fails a test when an announced message does not come, so both warnings are required
    // here and not just allowed.
    fixture.plan();
    const LinkHealth health = fixture.watch.health();
    // How a link is watched is counted apart from the state of its file: the seven links count as
    // watched at once, while five of them also count as missing, not a file or unreadable.
    QCOMPARE(health.atOnce.count, 7);
    QCOMPARE(health.polledFilesystem.count + health.polledLimit.count + health.polledOther.count,
             0);
    QCOMPARE(health.missing.count, 2);
    QCOMPARE(health.missing.first,
             (QList<LinkHealth::Link>{
                 {3, "gone", fixture.path("gone.log")},
                 {7, "in no folder", fixture.dir.filePath(QStringLiteral("none/x.log"))}}));
    QCOMPARE(health.notAFile.count, 2);
    QCOMPARE(health.notAFile.first.value(0).description, QStringLiteral("a fifo"));
    QCOMPARE(health.unreadable.count, 1);
    // Resolving a symbolic link that points to itself fails with an error other than "not found",
    // so link 6 counts as unreadable and not as missing.
    QCOMPARE(health.unreadable.first.value(0).id, 6);
    // The count is 7, but the list beside it stops at kShown links.
    QCOMPARE(health.atOnce.first.size(), LinkHealth::kShown);
}

void TestLinkWatch::aMissingLinkIsToldOnceUntilItComesBack() {
    WatchedFolderFixture fixture;
    fixture.plan();
    QSignalSpy told(&fixture.watch, &LinkWatch::wentMissing);
    const QByteArray a = fixture.links[0].path;
    QVERIFY(QFile::remove(QString::fromUtf8(a)));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("A linked file is missing: a (%1)").arg(QString::fromUtf8(a))));
    for (int pass = 0; pass < 3; ++pass) {
        // The test plays the pass: looked() reports the state of one link and lookedAll() ends the
        // round. Three rounds that find the file gone must give one signal.
        fixture.watch.looked(named(fixture.links[0]), watch::FileState::Missing);
        fixture.watch.lookedAll();
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(fixture.watch.health().missing.count, 1);
    // Another start of the watch, as the main window loads again, does not tell it again.
    {
        // What was told lives in the shared memory, so the new watch stays silent, yet its health
        // still counts the link as missing.
        LinkWatch again(fixture.memory);
        QSignalSpy toldAgain(&again, &LinkWatch::wentMissing);
        again.usePlan(planOf(again, fixture.links, walkOf(fixture.links)));
        QCOMPARE(toldAgain.size(), 0);
        QCOMPARE(again.health().missing.count, 1);
    }
    write(QString::fromUtf8(a), "back\n");
    // Reporting the file as fine ends the missing state, so the next loss is news again and makes
    // the second signal.
    fixture.watch.looked(named(fixture.links[0]), watch::FileState::Fine);
    fixture.watch.lookedAll();
    QCOMPARE(fixture.watch.health().missing.count, 0);
    QVERIFY(QFile::remove(QString::fromUtf8(a)));
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("A linked file is missing: a (%1)").arg(QString::fromUtf8(a))));
    fixture.watch.looked(named(fixture.links[0]), watch::FileState::Missing);
    fixture.watch.lookedAll();
    QCOMPARE(told.size(), 2);
}

void TestLinkWatch::aFilesystemThatTellsNothingIsPolled() {
    if (!canMountFuse()) {
        QSKIP("needs root, bindfs and /dev/fuse");
    }
    WatchedFolderFixture fixture;
    const QString mount = fixture.dir.filePath(QStringLiteral("fuse"));
    QDir().mkpath(mount);
    if (QProcess::execute(QStringLiteral("bindfs"), {fixture.folder, mount}) != 0) {
        QSKIP("bindfs cannot mount here");
    }
    // Runs however the test ends, a failed check included. It is made after the fixture and so
    // destroyed before it, which unmounts the folder before the temporary directory is removed.
    const auto unmount = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mount});
    });
    // This is the a.log of link 1 by way of the mount. The path decides: link 1 is still watched,
    // while link 3 is polled.
    fixture.links.push_back({3, "through fuse", (mount + QStringLiteral("/a.log")).toUtf8()});
    // Set before the plan is made, because the expected warning names the interval.
    fixture.watch.setPollInterval(std::chrono::seconds(1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^Linked files cannot be watched for changes "
                                           "\\(a fuse filesystem\\): 1 link is polled every 1 s")));
    fixture.plan();
    const LinkHealth health = fixture.watch.health();
    QCOMPARE(health.polledFilesystem.count, 1);
    QCOMPARE(health.polledFilesystem.first.value(0).id, 3);
    QCOMPARE(health.atOnce.count, 2);
    QSignalSpy polled(&fixture.watch, &LinkWatch::pollDue);
    QVERIFY(polled.wait(3000));
    QCOMPARE(fixture.watch.polledLinks(), QList<qint64>{3});
    // Told once: a plan made again says nothing more.
    fixture.plan();
}

// Run in a user namespace of its own, whose limit of watches is five: the other programs of the
// machine keep theirs.
void TestLinkWatch::theWatchLimitReachedHalfWay() {
    constexpr int kLimit = 5;
    // The variable tells two runs apart. Without it the test starts its own program again under
    // the limit and judges the exit code; with it the checks further down run.
    if (qEnvironmentVariableIsEmpty("MORVICK_TEST_WATCH_LIMIT")) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) {
            QSKIP("needs unshare");
        }
        QProcess limited;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORVICK_TEST_WATCH_LIMIT"), QString::number(kLimit));
        limited.setProcessEnvironment(environment);
        limited.setProcessChannelMode(QProcess::ForwardedChannels);
        // Being mapped to root in the new namespace is what lets the shell write that namespace's
        // limit. sh takes the argument after the script as $0, here the path of this program, and
        // exec puts it in the shell's place, so the exit code is the test's own. A 77 says that
        // the limit could not be set.
        limited.start(
            unshare,
            {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
             QStringLiteral("-c"),
             QStringLiteral("echo %1 > /proc/sys/user/max_inotify_watches || exit 77; exec \"$0\" "
                            "theWatchLimitReachedHalfWay")
                 .arg(kLimit),
             QCoreApplication::applicationFilePath()});
        QVERIFY(limited.waitForFinished(60000));
        if (limited.exitCode() == 77) {
            QSKIP("no user namespace with a limit of its own here");
        }
        QCOMPARE(limited.exitCode(), 0);
        return;
    }
    WatchedFolderFixture fixture;
    fixture.links.clear();
    // Ten folders with one file each would need ten watches, and five are to be had: links 1 to 5
    // get theirs and 6 to 10 are left to the poll.
    for (int i = 0; i < 2 * kLimit; ++i) {
        const QString folder = fixture.dir.filePath(QStringLiteral("f%1").arg(i));
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/x.log"), "x\n");
        fixture.links.push_back({i + 1, "x", (folder + QStringLiteral("/x.log")).toUtf8()});
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Linked files cannot be watched for changes \\(the system's "
                             "limit of watches is reached.*\\): 5 links are polled")));
    fixture.plan();
    const LinkHealth health = fixture.watch.health();
    QCOMPARE(health.atOnce.count, kLimit);
    QCOMPARE(health.polledLimit.count, kLimit);
    QCOMPARE(health.polledLimit.first.value(0).id, kLimit + 1);
    // The links watched before the limit are watched on; the others wait for their poll.
    QSignalSpy settled(&fixture.watch, &LinkWatch::changesSettled);
    write(QString::fromUtf8(fixture.links[0].path), "more\n");
    QCOMPARE(firstSettled(settled), std::set<qint64>{1});
    fixture.watch.setPollInterval(std::chrono::seconds(1));
    QSignalSpy polled(&fixture.watch, &LinkWatch::pollDue);
    QVERIFY(polled.wait(3000));
    QCOMPARE(fixture.watch.polledLinks(), (QList<qint64>{6, 7, 8, 9, 10}));
}

// Requests made during a pass are merged into one that follows: {2, 3} and {3, 2} give "2 3", and
// a request for every link takes in the single ones before and after it. A request is kept even if
// the running pass covers the link, since the pass may already have gone by it.
void TestLinkWatch::aPassAskedForDuringAnotherWaitsForIt_data() {
    QTest::addColumn<QList<qint64>>("first");               // empty: a pass over every link
    QTest::addColumn<QList<QList<qint64>>>("askedDuring");  // an empty one: every link
    QTest::addColumn<QStringList>("passes");
    QTest::newRow("links asked twice are looked at once")
        << QList<qint64>{1} << QList<QList<qint64>>{{2, 3}, {3, 2}} << QStringList{"1", "2 3"};
    QTest::newRow("a pass over every link, asked during one over some")
        << QList<qint64>{1} << QList<QList<qint64>>{{2}, {}, {3}} << QStringList{"1", "all"};
    QTest::newRow("links asked during a pass over every link")
        << QList<qint64>{} << QList<QList<qint64>>{{4}} << QStringList{"all", "4"};
    QTest::newRow("every link asked during a pass over every link")
        << QList<qint64>{} << QList<QList<qint64>>{{}} << QStringList{"all", "all"};
}

void TestLinkWatch::aPassAskedForDuringAnotherWaitsForIt() {
    QFETCH(QList<qint64>, first);
    QFETCH(QList<QList<qint64>>, askedDuring);
    QFETCH(QStringList, passes);
    QStringList ran;
    int depth = 0;
    int deepest = 0;
    // The queue is built from the run function, and the run function asks the queue for more, so
    // it goes through a pointer that is set once the queue exists.
    watch::PassQueue* queue = nullptr;
    const auto run = [&](const std::optional<std::vector<qint64>>& links) {
        // A depth of 2 would mean that a pass had started inside another; deepest keeps the
        // highest value reached.
        deepest = std::max(deepest, ++depth);
        QStringList names;
        for (const qint64 id : links.value_or(std::vector<qint64>{})) {
            names << QString::number(id);
        }
        ran << (links ? names.join(u' ') : QStringLiteral("all"));
        // The first pass alone asks for more; if later ones did so too, there would be another
        // pass to wait for after each.
        if (ran.size() == 1) {
            // Asked from inside the pass, as a timer of the watch does while the windows repaint.
            for (const QList<qint64>& asked : askedDuring) {
                if (asked.isEmpty()) {
                    queue->askAll();
                } else {
                    queue->ask(asked);
                }
            }
        }
        --depth;
    };
    HeldDoor door;
    watch::PassQueue passQueue(run, door.door());
    queue = &passQueue;
    if (first.isEmpty()) {
        passQueue.askAll();
    } else {
        passQueue.ask(first);
    }
    // No event loop has run so far: the first pass ran inside the ask itself, not through the
    // door, and the requests made within it did not start another.
    QCOMPARE(ran.size(), 1);
    // The one that waited comes from the event loop, where a handler may be waiting in its nested
    // event loop: in through the door.
    QTRY_COMPARE(door.held.size(), std::size_t{1});
    QCOMPARE(ran.size(), 1);
    // A single step let in is enough, as the waiting requests were merged into one pass.
    door.letIn();
    QCOMPARE(ran, passes);
    QCOMPARE(deepest, 1);
    QVERIFY(!passQueue.isWaiting());
}

// Makes a QCoreApplication, which gives the event loop that the signals need and the program path
// that theWatchLimitReachedHalfWay starts again.
QTEST_GUILESS_MAIN(TestLinkWatch)
#include "tst_linkwatch.moc"
