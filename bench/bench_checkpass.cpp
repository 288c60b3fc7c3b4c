// The check pass against the bare work it cannot avoid: taking each file's length, and, when
// every file changed, one SQLite transaction that logs and refreshes each link.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/DesktopSystem.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "watch/CheckForUpdates.h"

namespace {

struct NoWindow : watch::MainWindowControl {
    void setWindowStateNormal() override {}
    void keepPainting() override {}
};

std::vector<std::string> nativePaths(const QStringList& files) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) {
        paths.push_back(file.toStdString());
    }
    return paths;
}

long long bareLengths(const std::vector<std::string>& paths) {
    long long total = 0;
    struct stat facts {};
    for (const std::string& path : paths) {
        if (::stat(path.c_str(), &facts) == 0) {
            total += facts.st_size;
        }
    }
    return total;
}

void measure(int count, int runs) {
    QTemporaryDir dir;
    const QStringList files = bench::makeFiles(dir.filePath(QStringLiteral("files")), count, 8);
    const std::vector<std::string> paths = nativePaths(files);
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithLinks(storePath, files, QStringLiteral("8"));
    {
        SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE ops SET pou = '2', bou = '2'");
    }

    auto db = store::openStore(storePath);
    platform::db::Recordset Data3(*db, QStringLiteral("link"));
    platform::db::Recordset Data4(*db, QStringLiteral("updates"));
    platform::db::Recordset Data5(*db, QStringLiteral("ops"));
    platform::db::Recordset Data6(*db, QStringLiteral("temp"));
    auto reopen = [&] {
        for (platform::db::Recordset* records : {&Data3, &Data4, &Data5, &Data6}) {
            records->open();
        }
    };
    reopen();
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    platform::DesktopSystem system;
    NoWindow window;
    bareLengths(paths);  // the file system's cache is warm for both

    // Short passes are repeated within one timing, so that the clock's grain does not count.
    const int repeat = std::max(1, 20000 / count);
    const bench::Pair unchanged = bench::bestOfTurns(
        runs,
        [&] {
            for (int i = 0; i < repeat; ++i) {
                watch::CheckForUpdates(records, state, system, window);
            }
        },
        [&] {
            for (int i = 0; i < repeat; ++i) {
                bareLengths(paths);
            }
        });
    bench::printRow(QStringLiteral("pass, nothing changed, N = %1").arg(count),
                    unchanged.ours / repeat, unchanged.baseline / repeat, QStringLiteral("ms"),
                    1.5);

    SQLite::Database bare(storePath.toStdString(), SQLite::OPEN_READWRITE);
    bare.exec("PRAGMA synchronous = FULL");
    std::vector<std::string> descriptions;
    for (int i = 1; i <= count; ++i) {
        descriptions.push_back(QStringLiteral("Watched file %1").arg(i).toStdString());
    }
    const auto markAllChanged = [&] {
        db->exec(QStringLiteral(
            "UPDATE link SET dato = '0'; DELETE FROM updates; UPDATE temp SET ny = '1'"));
        reopen();
    };
    const auto bareChangedPass = [&] {
        bareLengths(paths);
        bare.exec("BEGIN IMMEDIATE");
        SQLite::Statement log(bare, "INSERT INTO updates VALUES (?, ?, ?, ?)");
        SQLite::Statement refresh(bare, "UPDATE link SET dato = ? WHERE rowid = ?");
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::size_t>(i);
            log.bind(1, descriptions[index]);
            log.bind(2, paths[index]);
            log.bind(3, "0");
            log.bind(4, "01/01/26 00:00:00");
            log.exec();
            log.reset();
            refresh.bind(1, "8");
            refresh.bind(2, static_cast<int64_t>(i + 1));
            refresh.exec();
            refresh.reset();
        }
        bare.exec("COMMIT");
    };
    const bench::Pair changed = bench::bestOfTurns(
        runs, [&] { watch::CheckForUpdates(records, state, system, window); }, bareChangedPass,
        markAllChanged);
    bench::printRow(QStringLiteral("pass, every file changed, N = %1").arg(count), changed.ours,
                    changed.baseline, QStringLiteral("ms"), 2.0);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList sizes =
        argc > 1 ? QCoreApplication::arguments().mid(1) : QStringList{"1000", "10000", "100000"};
    for (const QString& size : sizes) {
        const int count = size.toInt();
        measure(count, count >= 100000 ? 3 : 7);
    }
    return 0;
}
