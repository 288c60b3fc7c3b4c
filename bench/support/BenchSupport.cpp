#include "support/BenchSupport.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "store/Store.h"

namespace bench {

QStringList makeFiles(const QString& folder, int count, qint64 length) {
    QDir().mkpath(folder);
    const QByteArray content(static_cast<qsizetype>(length), 'x');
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
    store::openStore(storePath);
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("DELETE FROM link; DELETE FROM updates; BEGIN");
    SQLite::Statement insert(db, "INSERT INTO link VALUES (?, ?, ?, '01/01/26 00:00:00')");
    int i = 0;
    for (const QString& path : files) {
        insert.bind(1, QStringLiteral("Watched file %1").arg(++i).toStdString());
        insert.bind(2, path.toStdString());
        insert.bind(3, dato.toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

QString makeLinkedStore(const QString& folder, int count, const QString& dato) {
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
        insert.bind(
            2, QStringLiteral("/srv/bbs/files/area%1/file%2.txt").arg(i % 50).arg(i).toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

double bestOf(int runs, const std::function<void()>& work, const std::function<void()>& prepare) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        if (prepare) {
            prepare();
        }
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

Pair bestOfTurns(int runs, const std::function<void()>& ours, const std::function<void()>& baseline,
                 const std::function<void()>& prepare) {
    Pair best{1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        best.ours = std::min(best.ours, bestOf(1, ours, prepare));
        best.baseline = std::min(best.baseline, bestOf(1, baseline, prepare));
    }
    return best;
}

void printRow(const QString& name, double ours, double baseline, const QString& unit,
              double goalRatio) {
    const double ratio = baseline > 0 ? ours / baseline : 0;
    std::printf("| %-44s | %10.1f %-3s | %10.1f %-3s | %6.2fx | <= %.1fx | %-4s |\n",
                qPrintable(name), ours, qPrintable(unit), baseline, qPrintable(unit), ratio,
                goalRatio, ratio <= goalRatio ? "met" : "MISS");
    std::fflush(stdout);
}

void printNote(const QString& name, const QString& figure, const QString& goal, bool met) {
    std::printf("| %-44s | %-44s | %-10s | %-4s |\n", qPrintable(name), qPrintable(figure),
                qPrintable(goal), met ? "met" : "MISS");
    std::fflush(stdout);
}

QString runSelf(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        qFatal("benchmark child %s failed", qPrintable(arguments.join(u' ')));
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

bool isChild(int argc, char* argv[]) {
    return argc > 2 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--child");
}

double peakResidentMiB() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#else
    return 0;
#endif
}

}  // namespace bench
