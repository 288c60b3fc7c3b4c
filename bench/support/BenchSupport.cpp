/*
 * Gives the benchmarks their test data, their measurements and the rows of their result table. The
 * make functions write files and fill a store, which the code to be measured then works on.
 * Measuring runs through byTurns(): costByTurns() and timedByTurns() wrap their work so that each
 * call yields one wall time, and the Samples collected go to printRow(), which holds the ratio of
 * the medians against a goal. A measurement can also run in a fresh process through runSelf(),
 * whose returned text costFromText() reads if the child printed a costText().
 */
#include "support/BenchSupport.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QStringListModel>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "store/Store.h"

namespace bench {

// The files are f1.txt up to the count, each of the given length. Existing ones are overwritten,
// but files with higher numbers from an earlier call stay.
QStringList makeFiles(const QString& folder, int count, qint64 length) {
    QDir().mkpath(folder);
    const QByteArray content(length, 'x');
    QStringList paths;
    paths.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QString path = folder + QStringLiteral("/f%1.txt").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write %s", qPrintable(path));
        }
        file.write(content);
        paths << path;
    }
    return paths;
}

void makeStoreWithLinks(const QString& storePath, const QStringList& files, const QString& dato) {
    // This comes first because the connection below is opened without the flag to create a file
    // and expects the tables to be there.
    store::openStore(storePath);
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
    // One transaction spans all the inserts, so the store is not committed once per link.
    db.exec("DELETE FROM link; DELETE FROM updates; BEGIN");
    SQLite::Statement insert(db, "INSERT INTO link VALUES (?, ?, ?, '01/01/26 00:00:00')");
    int i = 0;
    for (const QString& path : files) {
        insert.bind(1, QStringLiteral("Watched file %1").arg(++i).toStdString());
        insert.bind(2, path.toStdString());
        // The same stored length goes to every link, so it decides whether a pass sees the files
        // as changed.
        insert.bind(3, dato.toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

QString makeLinkedStore(const QString& folder, int count, const QString& dato) {
    // The files are made first, which also creates the folder the store goes into. Each is 8 bytes
    // long, so a dato of 8 makes all links look unchanged and another number makes them look
    // changed.
    const QStringList files = makeFiles(folder + QStringLiteral("/files"), count, 8);
    const QString storePath = folder + QStringLiteral("/data.mdb");
    makeStoreWithLinks(storePath, files, dato);
    return storePath;
}

void makeStoreWithUpdates(const QString& storePath, int count) {
    store::openStore(storePath);
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("DELETE FROM updates; BEGIN");
    SQLite::Statement insert(db, "INSERT INTO updates VALUES (?, ?, '100', '21/12/26 10:00:00')");
    for (int i = 1; i <= count; ++i) {
        insert.bind(1, QStringLiteral("Board file number %1 changed").arg(i).toStdString());
        // The paths are only text, and no files are made for them. The areas repeat after 50:
        // number 73 gives area23/file73.txt.
        insert.bind(
            2, QStringLiteral("/srv/bbs/files/area%1/file%2.txt").arg(i % 50).arg(i).toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

bool roomForFiles(const QString& folder, int count) {
    // A file takes a block of 4 KiB at least; its link and the updates a pass logs for it take
    // less than one more. A gigabyte is left to spare.
    constexpr qint64 kPerFile = 8 * 1024;
    constexpr qint64 kSpare = 1024LL * 1024 * 1024;
    // For 100000 files this asks for more than 819200000 + 1073741824 = 1892941824 bytes. The
    // 64-bit constants keep the product from overflowing an int.
    return QStorageInfo(folder).bytesAvailable() > kPerFile * count + kSpare;
}

void printSkipped(const QString& name, const QString& why) {
    std::printf("| %-48s | skipped: %s\n", qPrintable(name), qPrintable(why));
    // Flushed at once, so that the row is not lost in the buffer if a later qFatal() aborts the
    // program.
    std::fflush(stdout);
}

// Sorts a copy, so the values keep the order they were measured in. The values 4, 1, 3 give 3, and
// 4, 1, 3, 2 give 2.5; no values give 0.
double Samples::median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) {
        return 0;
    }
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Samples::least() const {
    // With no values min_element() returns the end, which must not be dereferenced.
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double Samples::most() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double timeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Adds user and system time over all threads of the process, so work spread over threads can cost
// more than its wall time. Elsewhere than on Unix it is 0.
double processorMs() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    return 0;
#endif
}

Cost costOf(const std::function<void()>& work) {
    const double before = processorMs();
    const double wall = timeMs(work);
    // The second reading comes after timeMs() has returned, so the difference covers the whole of
    // the work.
    return {wall, processorMs() - before};
}

// Wall time comes first, then processor time, with one space between, as costFromText() expects:
// 12.5 and 3 become "12.5000 3.0000".
QString costText(const Cost& cost) {
    return QStringLiteral("%1 %2").arg(cost.wallMs, 0, 'f', 4).arg(cost.processorMs, 0, 'f', 4);
}

Cost costFromText(const QString& text) {
    const QStringList parts = text.split(u' ');
    if (parts.size() != 2) {
        qFatal("not a cost: %s", qPrintable(text));
    }
    return {parts[0].toDouble(), parts[1].toDouble()};
}

CostTurns costByTurns(int runs, const std::function<Cost()>& ours,
                      const std::function<Cost()>& baseline, const std::function<void()>& prepare) {
    CostTurns turns;
    // byTurns() takes one number per call, so the wrapper returns the wall time and puts the
    // processor time aside in turns. It holds work by reference, which is sound because ours and
    // baseline outlive the call to byTurns().
    const auto take = [&turns](const std::function<Cost()>& work, bool isOurs) {
        return [&turns, &work, isOurs] {
            const Cost cost = work();
            (isOurs ? turns.processor.ours : turns.processor.baseline)
                .values.push_back(cost.processorMs);
            return cost.wallMs;
        };
    };
    turns.wall = byTurns(runs, take(ours, true), take(baseline, false), prepare);
    return turns;
}

// The order swaps with each run (ours, baseline, baseline, ours and so on), so that a drift of the
// machine or a warm cache does not keep favouring one side.
Turns byTurns(int runs, const std::function<double()>& ours,
              const std::function<double()>& baseline, const std::function<void()>& prepare) {
    Turns turns;
    const auto take = [&](const std::function<double()>& work, Samples& into) {
        // The preparation runs before every single measurement, not once per run, so both sides
        // start from the same state. It is outside work() and so not in the figure.
        if (prepare) {
            prepare();
        }
        into.values.push_back(work());
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            take(ours, turns.ours);
            take(baseline, turns.baseline);
        } else {
            take(baseline, turns.baseline);
            take(ours, turns.ours);
        }
    }
    return turns;
}

Turns timedByTurns(int runs, const std::function<void()>& ours,
                   const std::function<void()>& baseline, const std::function<void()>& prepare) {
    return byTurns(
        runs, [&] { return timeMs(ours); }, [&] { return timeMs(baseline); }, prepare);
}

QString withSpread(const Samples& samples, int decimals) {
    return QStringLiteral("%1 [%2-%3]")
        .arg(samples.median(), 0, 'f', decimals)
        .arg(samples.least(), 0, 'f', decimals)
        .arg(samples.most(), 0, 'f', decimals);
}

void printRow(const QString& name, const Samples& ours, const Samples& baseline,
              const QString& unit, double goalRatio) {
    // Medians of 12 and 8 give 1.50x, which meets a goal of 1.5 because the bound is included. A
    // baseline median of 0 gives a ratio of 0 instead of a division by zero.
    const double ratio = baseline.median() > 0 ? ours.median() / baseline.median() : 0;
    std::printf("| %-48s | %24s %-3s | %24s %-3s | %6.2fx | <= %.1fx | %-4s |\n", qPrintable(name),
                qPrintable(withSpread(ours)), qPrintable(unit), qPrintable(withSpread(baseline)),
                qPrintable(unit), ratio, goalRatio, ratio <= goalRatio ? "met" : "MISS");
    std::fflush(stdout);
}

// Only the wall times are held against the goal; the processor medians, ours before the
// baseline's, are shown beside it.
void printRow(const QString& name, const CostTurns& turns, double goalRatio) {
    const Turns& wall = turns.wall;
    const double ratio =
        wall.baseline.median() > 0 ? wall.ours.median() / wall.baseline.median() : 0;
    std::printf("| %-48s | %24s ms  | %24s ms  | %6.2fx | <= %.1fx | %-4s | %7.1f / %-7.1f |\n",
                qPrintable(name), qPrintable(withSpread(wall.ours)),
                qPrintable(withSpread(wall.baseline)), ratio, goalRatio,
                ratio <= goalRatio ? "met" : "MISS", turns.processor.ours.median(),
                turns.processor.baseline.median());
    std::fflush(stdout);
}

void printNote(const QString& name, const QString& figure, const QString& goal, bool met) {
    std::printf("| %-48s | %-58s | %-18s | %-4s |\n", qPrintable(name), qPrintable(figure),
                qPrintable(goal), met ? "met" : "MISS");
    std::fflush(stdout);
}

QString runSelf(const QStringList& arguments) {
    QProcess child;
    // The child's error output goes straight to this program's own, which leaves standard output
    // to carry just the result that is returned.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // The wait ends after ten minutes. A child that could not start, ran too long or exited with a
    // code other than 0 stops the whole benchmark.
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        qFatal("benchmark child %s failed", qPrintable(arguments.join(u' ')));
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

bool isChild(int argc, char* argv[]) {
    // More than two arguments are needed, so at least one must follow --child to say what the
    // child is to do.
    return argc > 2 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--child");
}

// Both lists are filled from the same rows, so an index names the same update in each. The query
// sets no order.
BareRows bareReload(SQLite::Database& store, QStringListModel& list) {
    SQLite::Statement query(store, "SELECT desc, path FROM updates");
    BareRows rows;
    while (query.executeStep()) {
        rows.descriptions << QString::fromUtf8(query.getColumn(0).getText());
        rows.paths << QString::fromUtf8(query.getColumn(1).getText());
    }
    // Set once after the read, so the model resets once and not for every row.
    list.setStringList(rows.descriptions);
    return rows;
}

namespace {

// A figure of /proc/self/status in MiB: the high-water mark or what is resident now.
double statusMiB(const char* key) {
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(key)) {
                return line.mid(static_cast<qsizetype>(qstrlen(key)))
                           .trimmed()
                           .split(' ')
                           .front()
                           .toDouble() /
                       1024.0;
            }
        }
    }
    // Reached if the file could not be opened or no line began with the key.
    qFatal("no %s in /proc/self/status", key);
#else
    Q_UNUSED(key);
    return 0;
#endif
}

}  // namespace

double peakResidentMiB() {
#ifdef Q_OS_LINUX
    // The high-water mark of this address space; getrusage's figure would keep the parent's
    // across the start of a program.
    return statusMiB("VmHWM:");
#elif defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
    return 0;
#endif
}

// Unlike the peak, this can fall again when memory is given back. It is 0 on systems other than
// Linux.
double residentMiB() {
    return statusMiB("VmRSS:");
}

}  // namespace bench
