// The check pass against bare programs in plain C and SQLite that do the work it cannot avoid:
// when nothing changed, take the store's write lock, read the links and look at each file, on
// one thread and on as many threads as the machine has cores; when every file changed, also log
// each change with the file's date and refresh its length, in one transaction with synchronous
// FULL.
//
// Passes are timed one at a time, each after a pause, as they come in use. A pass soon after
// another, as "Update Now" pressed again gives, finds the threads of Qt's pool that the last one
// used still waiting. The first pass after a start runs in a process of its own, as does its
// baseline: the connection, the threads and the memory are all new, and each thread must start,
// as it must for every scheduled pass minutes after the last. Its wall time is held against the
// quicker of the bare loops on one thread and on one a core at that size, its processor time
// against the one-thread loop. Every row gives the processor time of every thread beside the
// wall time.
#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

#include "support/BarePass.h"
#include "support/BenchSupport.h"
#include "support/PassFixture.h"

namespace {

// Between two passes in use there are minutes; this is long enough for whatever a pass
// leaves running to settle.
constexpr unsigned long kPauseMs = 100;

int cores() {
    return QThread::idealThreadCount();
}

// The goal against one thread holds on a machine of four cores or more.
void printAgainstOneThread(const QString& name, const bench::CostTurns& turns) {
    if (cores() >= 4) {
        bench::printRow(name, turns, 0.5);
    } else {
        bench::printNote(
            name,
            QStringLiteral("%1 ms against %2 ms")
                .arg(bench::withSpread(turns.wall.ours), bench::withSpread(turns.wall.baseline)),
            QStringLiteral("for 4+ cores"), true);
    }
}

void printProcessorRow(const QString& name, const bench::CostTurns& turns) {
    bench::printRow(name, turns.processor.ours, turns.processor.baseline, QStringLiteral("ms"),
                    1.2);
}

// A first pass after a start, in this process, which has done nothing else: "ours", or the bare
// program on one thread ("bare1"), on as many as there are cores ("bare") or on a number of
// them ("bare3").
bench::Cost firstPass(const QString& storePath, const QString& who) {
    if (who == QLatin1String("ours")) {
        bench::PassFixture watch(storePath);  // as the main window's load leaves it
        // What the load left for the event loop (the desktop bus reached, say) has run by the
        // time the first pass comes, a second later.
        QCoreApplication::processEvents();
        return bench::costOf([&] { watch.pass(); });
    }
    bench::BarePass bare(storePath);
    if (who == QLatin1String("bare1")) {
        return bench::costOf([&] { bare.unchangedOnOneThread(); });
    }
    if (who == QLatin1String("bare1-unlocked")) {
        return bench::costOf(
            [&] { bare.unchangedOnOneThread(bench::BarePass::WriteLock::NotHeld); });
    }
    if (who == QLatin1String("bare1-off")) {
        // The same loop on a thread of Qt's pool, the main thread waiting in an event loop.
        return bench::costOf([&] {
            QFutureWatcher<void> watcher;
            QEventLoop loop;
            QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
            watcher.setFuture(QtConcurrent::run([&bare] { bare.unchangedOnOneThread(); }));
            loop.exec();
        });
    }
    const int threads = who == QLatin1String("bare") ? cores() : who.mid(4).toInt();
    return bench::costOf([&] { bare.unchangedOnThreads(threads); });
}

bench::Cost firstPassInItsOwnProcess(const QString& storePath, const QString& who) {
    QThread::msleep(kPauseMs);
    return bench::costFromText(
        bench::runSelf({QStringLiteral("--child"), QStringLiteral("first"), storePath, who}));
}

// A floor row: the wall and processor ratios of two bare loops, taken by turns.
void printFloor(const QString& row, const bench::CostTurns& turns) {
    const auto ratio = [](const bench::Samples& ours, const bench::Samples& baseline) {
        return QString::number(ours.median() / baseline.median(), 'f', 2);
    };
    bench::printNote(row,
                     QStringLiteral("wall %1x, processor %2x")
                         .arg(ratio(turns.wall.ours, turns.wall.baseline),
                              ratio(turns.processor.ours, turns.processor.baseline)),
                     QString(), true);
}

// What the bare program itself gains from threads in a new process, where each must first
// start: the floor under the first pass's rows against one thread, which no goal can go below.
template <typename First>
void printThreadsFloor(int count, int runs, const First& first) {
    // What any program pays whose window paints while it looks: the loop away from the main
    // thread, which waits in its event loop.
    printFloor(QStringLiteral("floor: first pass after a start, N = %1, bare on 1 thread off the "
                              "main thread / on it")
                   .arg(count),
               bench::costByTurns(runs, first("bare1-off"), first("bare1")));
    for (const char* who : {"bare2", "bare3", "bare4", "bare6"}) {
        printFloor(
            QStringLiteral("floor: first pass after a start, N = %1, bare on %2 threads / 1 thread")
                .arg(count)
                .arg(QLatin1String(who).mid(4)),
            bench::costByTurns(runs, first(who), first("bare1")));
    }
}

// What the write lock that the pass holds for its whole look costs the bare loop, which the
// goals are held against with it.
template <typename First>
void printWriteLockFloor(int count, int runs, const First& first) {
    printFloor(QStringLiteral("floor: first pass after a start, N = %1, bare on 1 thread with "
                              "the write lock / without")
                   .arg(count),
               bench::costByTurns(runs, first("bare1"), first("bare1-unlocked")));
}

void measure(int count, int runs) {
    QTemporaryDir dir;
    if (!bench::roomForFiles(dir.path(), count)) {
        bench::printSkipped(QStringLiteral("pass, N = %1").arg(count),
                            QStringLiteral("the disk has no room for %1 files").arg(count));
        return;
    }
    const QStringList files = bench::makeFiles(dir.filePath(QStringLiteral("files")), count, 8);
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithLinks(storePath, files, QStringLiteral("8"));
    const QString onThreads = QStringLiteral("bare, %1 threads").arg(cores());

    {
        bench::PassFixture watch(storePath);
        bench::BarePass bare(storePath);
        bare.unchangedOnOneThread();  // the file system's and the store's caches are warm for all
        watch.pass();
        const auto pause = [] { QThread::msleep(kPauseMs); };
        const auto steadyPass = [&] { return bench::costOf([&] { watch.pass(); }); };
        const bench::CostTurns againstOne = bench::costByTurns(
            runs, steadyPass, [&] { return bench::costOf([&] { bare.unchangedOnOneThread(); }); },
            pause);
        printAgainstOneThread(
            QStringLiteral("pass soon after another, nothing changed, N = %1 / bare, 1 thread")
                .arg(count),
            againstOne);
        printProcessorRow(
            QStringLiteral("processor, pass soon after another, N = %1 / bare, 1 thread")
                .arg(count),
            againstOne);
        printFloor(QStringLiteral("floor: pass soon after another, N = %1, bare on Qt's pool / "
                                  "on 1 thread")
                       .arg(count),
                   bench::costByTurns(
                       runs, [&] { return bench::costOf([&] { bare.unchangedOnQtPool(); }); },
                       [&] { return bench::costOf([&] { bare.unchangedOnOneThread(); }); }, pause));
        bench::printRow(
            QStringLiteral("pass soon after another, nothing changed, N = %1 / %2")
                .arg(count)
                .arg(onThreads),
            bench::costByTurns(
                runs, steadyPass,
                [&] { return bench::costOf([&] { bare.unchangedOnThreads(cores()); }); }, pause),
            1.2);

        // Another program's change, made on a connection of its own, as a user's would be.
        const bench::CostTurns changed = bench::costByTurns(
            runs, steadyPass, [&] { return bench::costOf([&] { bare.everyFileChanged(); }); },
            [&] {
                bare.markAllChanged();
                pause();
            });
        bench::printRow(
            QStringLiteral("pass soon after another, every file changed, N = %1 / bare C")
                .arg(count),
            changed, 1.3);
        printProcessorRow(
            QStringLiteral("processor, every file changed, N = %1 / bare C").arg(count), changed);
    }

    const auto first = [&](const char* who) {
        return [&storePath, who] { return firstPassInItsOwnProcess(storePath, who); };
    };
    const bench::CostTurns firstAgainstOne =
        bench::costByTurns(runs, first("ours"), first("bare1"));
    const bench::CostTurns firstAgainstMany =
        bench::costByTurns(runs, first("ours"), first("bare"));
    // Against whichever bare loop is the quicker at this size: one thread, or one a core.
    const bool oneIsBetter =
        firstAgainstOne.wall.baseline.median() <= firstAgainstMany.wall.baseline.median();
    bench::printRow(QStringLiteral("first pass after a start, nothing changed, N = %1 / better "
                                   "of bare on 1 and %2 threads (%3)")
                        .arg(count)
                        .arg(cores())
                        .arg(oneIsBetter ? QStringLiteral("1") : QString::number(cores())),
                    oneIsBetter ? firstAgainstOne : firstAgainstMany, 1.0);
    printProcessorRow(
        QStringLiteral("processor, first pass after a start, N = %1 / bare, 1 thread").arg(count),
        firstAgainstOne);
    bench::printRow(QStringLiteral("first pass after a start, nothing changed, N = %1 / %2")
                        .arg(count)
                        .arg(onThreads),
                    firstAgainstMany, 1.1);
    printWriteLockFloor(count, runs, first);
    if (count <= 10000) {
        printThreadsFloor(count, runs, first);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (bench::isChild(argc, argv)) {
        const QStringList arguments = QCoreApplication::arguments();
        // From a tick of the running event loop, as the schedule starts the first pass once the
        // main window is up: the loop's own first start is the program's, not the pass's.
        QTimer::singleShot(0, &application, [&arguments] {
            std::printf("%s\n", qPrintable(bench::costText(firstPass(arguments[3], arguments[4]))));
            QCoreApplication::quit();
        });
        return QApplication::exec();
    }
    bench::printNote(QStringLiteral("cores the pass measures with"), QString::number(cores()),
                     QString(), true);
    const QStringList sizes = argc > 1 ? QCoreApplication::arguments().mid(1)
                                       : QStringList{"1000", "10000", "100000", "1000000"};
    for (const QString& size : sizes) {
        const int count = size.toInt();
        // Short passes meet more noise from the machine, and cost little to take many times.
        measure(count, count >= 1000000 ? 3 : count >= 100000 ? 7 : count >= 10000 ? 11 : 21);
    }
    return 0;
}
