// The watch between passes at rest and beside a busy folder: 100,000 links in 1,000 folders
// watched, the processor time of the watching process while nothing changes, and while another
// program writes 10,000 times a second to files of a watched folder that are no link's (a busy
// log folder). The baseline is a bare inotify reader with the same one watch a folder, which
// reads every event and does nothing with it: the floor of any watch of these folders.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BenchSupport.h"
#include "watch/LinkWatch.h"
#include "watch/WatchPlan.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesEach = 100;
constexpr int kEventsPerSecond = 10000;

QString folderPath(const QString& root, int folder) {
    return QStringLiteral("%1/d%2").arg(root).arg(folder);
}

std::vector<std::string> linkedPaths(const QString& root) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(kFolders) * kFilesEach);
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesEach; ++file) {
            paths.push_back(
                QStringLiteral("%1/f%2.txt").arg(folderPath(root, folder)).arg(file).toStdString());
        }
    }
    return paths;
}

// Waits for "start" and "stop" on standard input and answers each "stop" with the processor
// and wall milliseconds between them.
void answerMeasures(QCoreApplication& app) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    auto* clock = new QElapsedTimer;
    auto* started = new double(0);
    QObject::connect(input, &QSocketNotifier::activated, &app, [&app, clock, started] {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            app.quit();
            return;
        }
        if (QByteArray(line).startsWith("start")) {
            clock->start();
            *started = bench::processorMs();
        } else {
            const bench::Cost cost{static_cast<double>(clock->elapsed()),
                                   bench::processorMs() - *started};
            std::printf("%s\n", qPrintable(bench::costText(cost)));
            std::fflush(stdout);
        }
    });
}

int runOurs(const QString& root) {
    int argc = 1;
    char name[] = "bench_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const std::vector<std::string> paths = linkedPaths(root);
    watch::WatchMemory memory;
    watch::LinkWatch watching(memory);
    int asked = 0;
    QObject::connect(&watching, &watch::LinkWatch::changesSettled,
                     [&](const QList<qint64>& ids) { asked += static_cast<int>(ids.size()); });
    watching.usePlan(watch::planWatch(
        watching.events(), nullptr,
        [&](const auto& visit) {
            qint64 id = 0;
            for (const std::string& path : paths) {
                visit({++id, QByteArrayView(path.data(), static_cast<qsizetype>(path.size())), 8});
            }
        },
        [](qint64) { return QStringLiteral("link"); }, [](qint64) { return false; }));
    if (watching.health().atOnce.count != static_cast<qsizetype>(paths.size())) {
        std::fprintf(stderr, "not every link is watched at once\n");
        return 1;
    }
    answerMeasures(app);
    std::printf("ready\n");
    std::fflush(stdout);
    const int result = app.exec();
    // No pass was asked for: every event was of a file that is no link's.
    return asked == 0 ? result : 2;
}

int runBare(const QString& root) {
    int argc = 1;
    char name[] = "bench_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (int folder = 0; folder < kFolders; ++folder) {
        inotify_add_watch(fd, qPrintable(folderPath(root, folder)),
                          IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
    QSocketNotifier events(fd, QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [fd] {
        alignas(inotify_event) static char buffer[64 * 1024];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    answerMeasures(app);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

struct Child {
    QProcess process;
    bool start(const QString& self, const QString& kind, const QString& root) {
        process.start(self, {QStringLiteral("--child"), kind, root});
        return process.waitForStarted() && process.waitForReadyRead(120000) &&
               process.readLine().trimmed() == "ready";
    }
    void send(const char* line) {
        process.write(line);
        process.waitForBytesWritten();
    }
    bench::Cost stop() {
        send("stop\n");
        process.waitForReadyRead(60000);
        return bench::costFromText(QString::fromUtf8(process.readLine()));
    }
    ~Child() {
        process.closeWriteChannel();
        process.waitForFinished(10000);
    }
};

// Writes to two files that are no link's, in turns so that the kernel merges no two events,
// at the rate asked, for the seconds asked.
void busyFolder(const QString& folder, double seconds) {
    QFile first(folder + QStringLiteral("/busy-1.log"));
    QFile second(folder + QStringLiteral("/busy-2.log"));
    if (!first.open(QIODevice::Append | QIODevice::Unbuffered) ||
        !second.open(QIODevice::Append | QIODevice::Unbuffered)) {
        return;
    }
    constexpr int kSliceMs = 10;
    constexpr int kPerSlice = kEventsPerSecond * kSliceMs / 1000;
    QElapsedTimer clock;
    clock.start();
    for (qint64 slice = 0; clock.elapsed() < static_cast<qint64>(seconds * 1000); ++slice) {
        for (int i = 0; i < kPerSlice; ++i) {
            (i % 2 == 0 ? first : second).write("a line of another program's log\n");
        }
        const qint64 next = (slice + 1) * kSliceMs;
        if (next > clock.elapsed()) {
            QThread::msleep(static_cast<unsigned long>(next - clock.elapsed()));
        }
    }
}

// Percent of one core that a child spent over a phase.
double percentOfACore(const bench::Cost& cost) {
    return cost.wallMs > 0 ? 100.0 * cost.processorMs / cost.wallMs : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (bench::isChild(argc, argv) && argc >= 4) {
        const QString kind = QString::fromLocal8Bit(argv[2]);
        const QString root = QString::fromLocal8Bit(argv[3]);
        return kind == QLatin1String("ours") ? runOurs(root) : runBare(root);
    }
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10;
    QTemporaryDir dir;
    for (int folder = 0; folder < kFolders; ++folder) {
        QDir().mkpath(folderPath(dir.path(), folder));
        bench::makeFiles(folderPath(dir.path(), folder), kFilesEach, 8);
    }
    const QString self = QCoreApplication::applicationFilePath();
    constexpr int kRuns = 3;
    bench::Samples idleOurs;
    bench::Samples idleBare;
    bench::Samples busyOurs;
    bench::Samples busyBare;
    for (int run = 0; run < kRuns; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            // Turn about, so that neither always goes first.
            const bool oursNow = (turn == 0) == (run % 2 == 0);
            Child child;
            if (!child.start(self, oursNow ? QStringLiteral("ours") : QStringLiteral("bare"),
                             dir.path())) {
                std::fprintf(stderr, "the watching process did not start\n");
                return 1;
            }
            child.send("start\n");
            QThread::msleep(static_cast<unsigned long>(seconds * 1000));
            (oursNow ? idleOurs : idleBare).values.push_back(percentOfACore(child.stop()));
            child.send("start\n");
            busyFolder(folderPath(dir.path(), 0), seconds);
            (oursNow ? busyOurs : busyBare).values.push_back(percentOfACore(child.stop()));
        }
    }
    bench::printNote(QStringLiteral("watch: 100,000 links in 1,000 folders at rest, % of a core"),
                     QStringLiteral("%1 (bare reader %2)")
                         .arg(bench::withSpread(idleOurs, 3), bench::withSpread(idleBare, 3)),
                     QStringLiteral("<= 0.5"), idleOurs.median() <= 0.5);
    bench::printNote(QStringLiteral("watch: 10,000 events/s of unlinked files, % of a core"),
                     QStringLiteral("%1 (bare reader %2)")
                         .arg(bench::withSpread(busyOurs, 2), bench::withSpread(busyBare, 2)),
                     QStringLiteral("<= 5"), busyOurs.median() <= 5);
    return 0;
}
