// The check pass against bare programs in plain C and SQLite that do the work it cannot avoid:
// when nothing changed, read the links and look at each file, on one thread and on as many
// threads as the pass measures with; when every file changed, also log each change with the
// file's date and refresh its length, in one transaction with synchronous FULL.
#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "support/BarePass.h"
#include "support/BareThreads.h"
#include "support/BenchSupport.h"
#include "support/PassFixture.h"
#include "watch/MeasureFiles.h"

namespace {

// The goal against one thread holds on a machine of four cores or more.
void printAgainstOneThread(const QString& name, const bench::Turns& turns) {
    if (QThread::idealThreadCount() >= 4) {
        bench::printRow(name, turns.ours, turns.baseline, QStringLiteral("ms"), 0.5);
    } else {
        bench::printNote(name,
                         QStringLiteral("%1 ms against %2 ms")
                             .arg(bench::withSpread(turns.ours), bench::withSpread(turns.baseline)),
                         QStringLiteral("for 4+ cores"), true);
    }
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
    bench::PassFixture watch(storePath);
    bench::BarePass bare(storePath);
    bench::BareThreads threads(watch::measuringThreads());
    bare.unchangedOnOneThread();  // the file system's and the store's caches are warm for all
    watch.pass();

    // Short passes are repeated within one timing, so that the clock's grain does not count.
    const int repeat = std::max(1, 20000 / count);
    const auto repeated = [repeat](const std::function<void()>& work) {
        return [repeat, work] {
            return bench::timeMs([&] {
                       for (int i = 0; i < repeat; ++i) {
                           work();
                       }
                   }) /
                   repeat;
        };
    };
    const QString onThreadsName = QStringLiteral("bare, %1 threads").arg(threads.threads());
    const auto oneThread = repeated([&] { bare.unchangedOnOneThread(); });
    const auto onThreads = repeated([&] { bare.unchangedOnThreads(threads); });
    const auto steadyPass = repeated([&] { watch.pass(); });
    printAgainstOneThread(
        QStringLiteral("pass, nothing changed, N = %1 / bare, 1 thread").arg(count),
        bench::byTurns(runs, steadyPass, oneThread));
    const bench::Turns steady = bench::byTurns(runs, steadyPass, onThreads);
    bench::printRow(
        QStringLiteral("pass, nothing changed, N = %1 / %2").arg(count).arg(onThreadsName),
        steady.ours, steady.baseline, QStringLiteral("ms"), 1.2);

    // The first pass after a load reads the links from the store, as the bare program does.
    const auto firstPass = [&] { return bench::timeMs([&] { watch.pass(); }); };
    const auto reopened = [&] { watch.reopen(); };
    printAgainstOneThread(
        QStringLiteral("first pass after a load, nothing changed, N = %1 / bare, 1 thread")
            .arg(count),
        bench::byTurns(
            runs, firstPass, [&] { return bench::timeMs([&] { bare.unchangedOnOneThread(); }); },
            reopened));
    const bench::Turns first = bench::byTurns(
        runs, firstPass, [&] { return bench::timeMs([&] { bare.unchangedOnThreads(threads); }); },
        reopened);
    bench::printRow(QStringLiteral("first pass after a load, nothing changed, N = %1 / %2")
                        .arg(count)
                        .arg(onThreadsName),
                    first.ours, first.baseline, QStringLiteral("ms"), 1.2);

    const auto markAllChanged = [&] {
        watch.db->exec(QStringLiteral(
            "UPDATE link SET dato = '0'; DELETE FROM updates; UPDATE temp SET ny = '1'"));
        watch.reopen();
    };
    const bench::Turns changed = bench::timedByTurns(
        runs, [&] { watch.pass(); }, [&] { bare.everyFileChanged(); }, markAllChanged);
    bench::printRow(QStringLiteral("pass, every file changed, N = %1 / bare C").arg(count),
                    changed.ours, changed.baseline, QStringLiteral("ms"), 1.3);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList sizes = argc > 1 ? QCoreApplication::arguments().mid(1)
                                       : QStringList{"1000", "10000", "100000", "1000000"};
    for (const QString& size : sizes) {
        const int count = size.toInt();
        // Short passes meet more noise from the machine, and cost little to take many times.
        measure(count, count >= 1000000 ? 3 : count >= 100000 ? 7 : count >= 10000 ? 15 : 41);
    }
    return 0;
}
