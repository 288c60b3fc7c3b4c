// The watch between passes in the real program, measured from outside: 100,000 links in 1,000
// folders, the program started on them with "Notice changes at once" on and off, by turns. At
// rest after its first pass: its resident memory against the program with the option off plus
// what the kernel's watches take (the slab of inotify's marks), and its processor time (every
// thread) against the same; beside a folder whose other files are written 10,000 times a second
// (a busy log folder), against a bare inotify reader of the same folders, the floor of any watch
// of them; and the time from an append to its row in the store, over 100 appends, against a bare
// program that watches the same folders, waits the same settle time and logs the change in one
// transaction with synchronous FULL, the floor of that settle time.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/BenchSupport.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesEach = 100;
constexpr int kEventsPerSecond = 10000;
constexpr int kAppends = 100;
constexpr int kAppendEveryMs = 300;
constexpr qint64 kSettleMs = 1000;  // the program's quiet second

QString folderPath(const QString& root, int folder) {
    return QStringLiteral("%1/d%2").arg(root).arg(folder);
}

constexpr quint32 kEvents =
    IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Runs the event loop until standard input closes, as the benchmark ends its children.
int runUntilInputCloses(QCoreApplication& app) {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0) {
            app.quit();
        }
    });
    return app.exec();
}

// The bare inotify reader: the same one watch a folder, every event read and dropped. It runs
// until its standard input closes.
int runBareReader(const QString& root) {
    int argc = 1;
    char name[] = "bench_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (int folder = 0; folder < kFolders; ++folder) {
        inotify_add_watch(fd, qPrintable(folderPath(root, folder)), kEvents | IN_ONLYDIR);
    }
    QSocketNotifier events(fd, QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [fd] {
        alignas(inotify_event) static char buffer[64 * 1024];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    return runUntilInputCloses(app);
}

// The bare logger: the same watches; a linked file is looked at a quiet second after its last
// event and its change logged, its length refreshed and the flag raised in one transaction.
int runBareLogger(const QString& root, const QString& storePath) {
    int argc = 1;
    char name[] = "bench_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA synchronous = FULL");
    db.setBusyTimeout(5000);
    struct Link {
        qint64 id;
        std::string path;
        qint64 stored;
    };
    std::map<std::pair<int, std::string>, Link> links;  // by watch and name
    std::map<std::string, int> watchOf;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString path = folderPath(root, folder);
        watchOf[path.toStdString()] = inotify_add_watch(fd, qPrintable(path), kEvents | IN_ONLYDIR);
    }
    SQLite::Statement read(db, "SELECT rowid, path, dato FROM link");
    while (read.executeStep()) {
        const std::string path = read.getColumn(1).getString();
        const std::size_t slash = path.rfind('/');
        links[{watchOf[path.substr(0, slash)], path.substr(slash + 1)}] = {
            read.getColumn(0).getInt64(), path, std::stoll(read.getColumn(2).getString())};
    }
    std::map<Link*, qint64> due;
    QElapsedTimer clock;
    clock.start();
    QTimer settle;
    settle.setSingleShot(true);
    const auto arm = [&] {
        if (!due.empty()) {
            qint64 next = due.begin()->second;
            for (const auto& [link, at] : due) {
                next = std::min(next, at);
            }
            settle.start(static_cast<int>(std::max<qint64>(0, next - clock.elapsed())));
        }
    };
    SQLite::Statement log(
        db, "INSERT INTO updates SELECT Desc, path, dato, tid FROM link WHERE rowid = ?");
    SQLite::Statement refresh(db, "UPDATE link SET dato = ? WHERE rowid = ?");
    QObject::connect(&settle, &QTimer::timeout, [&] {
        for (auto at = due.begin(); at != due.end();) {
            if (at->second > clock.elapsed()) {
                ++at;
                continue;
            }
            Link& link = *at->first;
            struct stat facts {};
            if (::stat(link.path.c_str(), &facts) == 0 && facts.st_size != link.stored) {
                db.exec("BEGIN IMMEDIATE");
                log.bind(1, static_cast<int64_t>(link.id));
                log.exec();
                log.reset();
                refresh.bind(1, std::to_string(facts.st_size));
                refresh.bind(2, static_cast<int64_t>(link.id));
                refresh.exec();
                refresh.reset();
                db.exec("UPDATE temp SET ny = '2'");
                db.exec("COMMIT");
                link.stored = facts.st_size;
            }
            at = due.erase(at);
        }
        arm();
    });
    QSocketNotifier events(fd, QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [&] {
        alignas(inotify_event) static char buffer[64 * 1024];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) {
                    continue;
                }
                const auto found = links.find({event->wd, std::string(event->name)});
                if (found != links.end()) {
                    due[&found->second] = clock.elapsed() + kSettleMs;
                }
            }
        }
        arm();
    });
    return runUntilInputCloses(app);
}

// A process measured from outside: its processor time (every thread) and resident memory.
class Watched {
public:
    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted();
    }
    ~Watched() {
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    double processorMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return 0;
        }
        // The fields after the name, which may hold blanks, in brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
        return 1000.0 * ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    double residentMiB() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            }
        }
        return 0;
    }
    // At rest once its processor time stands still for a second: its first pass and the
    // watch's plan are done.
    bool waitAtRest() const {
        QElapsedTimer clock;
        clock.start();
        double before = processorMs();
        QThread::msleep(2000);
        while (clock.elapsed() < 300000) {
            QThread::msleep(1000);
            const double now = processorMs();
            if (now - before < 5) {
                return true;
            }
            before = now;
        }
        return false;
    }
    // Percent of one core over the seconds, while `meanwhile` runs (or a sleep).
    double percentOfACore(double seconds, const std::function<void()>& meanwhile = {}) const {
        QElapsedTimer clock;
        clock.start();
        const double before = processorMs();
        if (meanwhile) {
            meanwhile();
        } else {
            QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        }
        return 100.0 * (processorMs() - before) / static_cast<double>(clock.elapsed());
    }

private:
    QProcess m_process;
};

// What the kernel holds for every inotify watch of the machine now, in MiB: its slab of marks.
double kernelWatchesMiB() {
    QFile slabs(QStringLiteral("/proc/slabinfo"));
    if (!slabs.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : slabs.readAll().split('\n')) {
        if (line.startsWith("inotify_inode_mark ")) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            return fields.value(1).toDouble() * fields.value(3).toDouble() / (1024.0 * 1024.0);
        }
    }
    return 0;
}

void setWatch(const QString& storePath, bool on) {
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(
        "CREATE TABLE IF NOT EXISTS morvick_options (name TEXT PRIMARY KEY NOT NULL, value TEXT "
        "NOT NULL)");
    db.exec(std::string("INSERT OR REPLACE INTO morvick_options VALUES ('watch', '") +
            (on ? "on" : "off") + "')");
}

// The real program on the store, headless, as a copy of its own.
bool startProgram(Watched& program, const QString& storePath, const QString& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=%1/no-bus").arg(runtime));
    return program.start(QStringLiteral(MORVICK_PROGRAM),
                         {QStringLiteral("--store"), storePath, QStringLiteral("--new-instance")},
                         environment);
}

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

// Appends to kAppends linked files, one every kAppendEveryMs, and times each from its write to
// its row in the store's updates, which is read whenever the store's folder changes.
bench::Samples appendToRow(const QString& root, const QString& storePath, int round) {
    bench::Samples latencies;
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    store.setBusyTimeout(5000);
    qint64 lastRow = 0;
    {
        SQLite::Statement last(store, "SELECT ifnull(max(rowid), 0) FROM updates");
        last.executeStep();
        lastRow = last.getColumn(0).getInt64();
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd, qPrintable(QFileInfo(storePath).path()),
                      IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
    QHash<QString, qint64> written;  // path: when, on the clock
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QSocketNotifier changes(fd, QSocketNotifier::Read);
    QObject::connect(&changes, &QSocketNotifier::activated, [&] {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        try {
            SQLite::Statement rows(store, "SELECT rowid, path FROM updates WHERE rowid > ?");
            rows.bind(1, static_cast<int64_t>(lastRow));
            while (rows.executeStep()) {
                lastRow = rows.getColumn(0).getInt64();
                const QString path = QString::fromStdString(rows.getColumn(1).getString());
                if (const auto at = written.constFind(path); at != written.cend()) {
                    latencies.values.push_back(static_cast<double>(clock.elapsed() - *at));
                }
            }
        } catch (const SQLite::Exception&) {
            // Held by the writer: its commit comes with another change of the folder.
        }
        if (static_cast<int>(latencies.values.size()) == kAppends) {
            loop.quit();
        }
    });
    int appended = 0;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        // Each round appends to files of its own, spread over the folders.
        const int folder = (appended * 7 + round * kFolders / 2) % kFolders;
        const QString path =
            folderPath(root, folder) + QStringLiteral("/f%1.txt").arg(appended % kFilesEach + 1);
        QFile file(path);
        if (file.open(QIODevice::Append)) {
            written.insert(path, clock.elapsed());
            file.write("appended\n");
        }
        if (++appended == kAppends) {
            next.stop();
        }
    });
    next.start(kAppendEveryMs);
    QTimer::singleShot(kAppends * kAppendEveryMs + 30000, &loop, &QEventLoop::quit);
    loop.exec();
    ::close(fd);
    return latencies;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (bench::isChild(argc, argv) && argc >= 4) {
        const QString kind = QString::fromLocal8Bit(argv[2]);
        const QString root = QString::fromLocal8Bit(argv[3]);
        return kind == QLatin1String("logger") && argc >= 5
                   ? runBareLogger(root, QString::fromLocal8Bit(argv[4]))
                   : runBareReader(root);
    }
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QStringList files;
    for (int folder = 0; folder < kFolders; ++folder) {
        files << bench::makeFiles(folderPath(dir.path(), folder), kFilesEach, 8);
    }
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithLinks(storePath, files, QStringLiteral("8"));
    {
        // Once a day: no pass of the schedule but the first comes while it is measured.
        SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE ops SET SE = '7', pou = '2', bou = '2'");
    }
    const QString self = QCoreApplication::applicationFilePath();

    constexpr int kRuns = 3;
    bench::Samples memoryOn;
    bench::Samples memoryOff;
    bench::Samples kernel;
    bench::Samples startOn;
    bench::Samples startOff;
    bench::Samples idleOn;
    bench::Samples idleOff;
    bench::Samples busyOn;
    bench::Samples busyBare;
    for (int run = 0; run < kRuns; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            // Turn about, so that neither always goes first.
            const bool on = (turn == 0) == (run % 2 == 0);
            setWatch(storePath, on);
            const double kernelBefore = kernelWatchesMiB();
            Watched program;
            if (!startProgram(program, storePath, runtime) || !program.waitAtRest()) {
                std::fprintf(stderr, "the program did not come to rest\n");
                return 1;
            }
            (on ? memoryOn : memoryOff).values.push_back(program.residentMiB());
            (on ? startOn : startOff).values.push_back(program.processorMs());
            if (on) {
                kernel.values.push_back(std::max(0.0, kernelWatchesMiB() - kernelBefore));
            }
            (on ? idleOn : idleOff).values.push_back(program.percentOfACore(seconds));
            if (on) {
                busyOn.values.push_back(program.percentOfACore(
                    seconds, [&] { busyFolder(folderPath(dir.path(), 0), seconds); }));
            }
        }
        Watched bare;
        bare.start(self, {QStringLiteral("--child"), QStringLiteral("reader"), dir.path()});
        QThread::msleep(2000);
        busyBare.values.push_back(
            bare.percentOfACore(seconds, [&] { busyFolder(folderPath(dir.path(), 0), seconds); }));
    }

    // One round each, ours first: each appends to files of its own.
    bench::Samples latencyOurs;
    bench::Samples latencyBare;
    setWatch(storePath, true);
    {
        Watched program;
        if (!startProgram(program, storePath, runtime) || !program.waitAtRest()) {
            std::fprintf(stderr, "the program did not come to rest\n");
            return 1;
        }
        latencyOurs = appendToRow(dir.path(), storePath, 0);
    }
    {
        Watched bare;
        bare.start(self,
                   {QStringLiteral("--child"), QStringLiteral("logger"), dir.path(), storePath});
        QThread::msleep(3000);
        latencyBare = appendToRow(dir.path(), storePath, 1);
    }

    const double baseline = memoryOff.median() + kernel.median();
    bench::printRow(QStringLiteral("watch: memory at rest, 100,000 links, MiB"), memoryOn,
                    bench::Samples{{baseline}}, QStringLiteral("MiB"), 1.2);
    bench::printNote(QStringLiteral("watch: the baseline's parts, MiB"),
                     QStringLiteral("option off %1, the kernel's watches %2")
                         .arg(bench::withSpread(memoryOff), bench::withSpread(kernel, 2)),
                     QStringLiteral("-"), true);
    // The start, the first pass and, with the watch, its plan: the watches and a look at every
    // file, which no pass had looked at under the watch yet.
    bench::printNote(QStringLiteral("watch: start to rest, processor ms"),
                     QStringLiteral("%1 (option off %2)")
                         .arg(bench::withSpread(startOn, 0), bench::withSpread(startOff, 0)),
                     QStringLiteral("-"), true);
    bench::printNote(QStringLiteral("watch: at rest, 100,000 links, % of a core"),
                     QStringLiteral("%1 (option off %2)")
                         .arg(bench::withSpread(idleOn, 3), bench::withSpread(idleOff, 3)),
                     QStringLiteral("<= 0.5"), idleOn.median() <= 0.5);
    bench::printNote(QStringLiteral("watch: 10,000 events/s of unlinked files, % of a core"),
                     QStringLiteral("%1 (bare reader %2)")
                         .arg(bench::withSpread(busyOn, 2), bench::withSpread(busyBare, 2)),
                     QStringLiteral("<= 5"), busyOn.median() <= 5);
    const bool allLogged = static_cast<int>(latencyOurs.values.size()) == kAppends;
    const double p99 = percentile(latencyOurs.values, 0.99);
    bench::printNote(
        QStringLiteral("watch: append to its row, p99 of 100, ms"),
        QStringLiteral("%1 (p50 %2; bare logger p99 %3, p50 %4)%5")
            .arg(p99, 0, 'f', 0)
            .arg(percentile(latencyOurs.values, 0.5), 0, 'f', 0)
            .arg(percentile(latencyBare.values, 0.99), 0, 'f', 0)
            .arg(percentile(latencyBare.values, 0.5), 0, 'f', 0)
            .arg(allLogged ? QString()
                           : QStringLiteral(", %1 of 100 logged").arg(latencyOurs.values.size())),
        QStringLiteral("<= 2000"), allLogged && p99 <= 2000);
    return 0;
}
