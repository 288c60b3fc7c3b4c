// The check pass against bare programs in plain C and SQLite that do the work it cannot avoid:
// when nothing changed, read the links and look at each file, on one thread and on as many
// threads as the pass measures with; when every file changed, also log each change with the
// file's date and refresh its length, in one transaction with synchronous FULL.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/DesktopSystem.h"
#include "store/Store.h"
#include "support/BareThreads.h"
#include "support/BenchSupport.h"
#include "watch/CheckForUpdates.h"
#include "watch/MeasureFiles.h"

namespace {

struct NoWindow : watch::MainWindowControl {
    void setWindowStateNormal() override {}
    void keepPainting() override {}
};

void check(int result, sqlite3* db) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        qFatal("bare SQLite: %s", sqlite3_errmsg(db));
    }
}

// The bare program: one connection, its statements prepared once, as the pass keeps its own.
class Bare {
public:
    explicit Bare(const QString& storePath) {
        check(
            sqlite3_open_v2(storePath.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
            m_db);
        exec("PRAGMA synchronous = FULL");
        m_links = prepare("SELECT rowid, \"Desc\", path, dato FROM link");
        m_log = prepare("INSERT INTO updates (desc, path, dato, tid) VALUES (?, ?, ?, ?)");
        m_refresh = prepare("UPDATE link SET dato = ? WHERE rowid = ?");
    }
    ~Bare() {
        for (sqlite3_stmt* statement : {m_links, m_log, m_refresh}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(m_db);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // Reads the links and looks at each file as it comes; returns how many changed.
    long long unchangedOnOneThread() {
        long long changed = 0;
        struct stat facts {};
        while (sqlite3_step(m_links) == SQLITE_ROW) {
            const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(m_links, 2));
            if (::stat(path, &facts) == 0 && facts.st_size != sqlite3_column_int64(m_links, 3)) {
                ++changed;
            }
        }
        sqlite3_reset(m_links);
        return changed;
    }

    // Reads the links, then looks at the files on the threads given.
    long long unchangedOnThreads(bench::BareThreads& threads) {
        readLinks();
        std::atomic<long long> changed{0};
        threads.run(m_paths.size(), [&](std::size_t i) {
            struct stat facts {};
            if (::stat(m_paths[i].c_str(), &facts) == 0 && facts.st_size != m_lengths[i]) {
                ++changed;
            }
        });
        return changed;
    }

    // The whole of a pass in which every file changed.
    void everyFileChanged() {
        exec("BEGIN IMMEDIATE");
        readLinks();
        struct stat facts {};
        char length[24];
        char date[64];
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            if (::stat(m_paths[i].c_str(), &facts) != 0 || facts.st_size == m_lengths[i]) {
                continue;
            }
            struct tm local {};
            localtime_r(&facts.st_mtime, &local);
            std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mday,
                          local.tm_mon + 1, local.tm_year % 100, local.tm_hour, local.tm_min,
                          local.tm_sec);
            bindText(m_log, 1, m_descriptions[i]);
            bindText(m_log, 2, m_paths[i]);
            bindText(m_log, 3, m_storedLengths[i]);
            sqlite3_bind_text(m_log, 4, date, -1, SQLITE_STATIC);
            step(m_log);
            std::snprintf(length, sizeof length, "%lld", static_cast<long long>(facts.st_size));
            sqlite3_bind_text(m_refresh, 1, length, -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_refresh, 2, m_keys[i]);
            step(m_refresh);
        }
        exec("COMMIT");
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
              m_db);
        return statement;
    }
    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db); }
    void step(sqlite3_stmt* statement) {
        check(sqlite3_step(statement), m_db);
        sqlite3_reset(statement);
    }
    static void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
    }
    static std::string text(sqlite3_stmt* statement, int column) {
        return {reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
    }
    void readLinks() {
        m_keys.clear();
        m_descriptions.clear();
        m_paths.clear();
        m_storedLengths.clear();
        m_lengths.clear();
        while (sqlite3_step(m_links) == SQLITE_ROW) {
            m_keys.push_back(sqlite3_column_int64(m_links, 0));
            m_descriptions.push_back(text(m_links, 1));
            m_paths.push_back(text(m_links, 2));
            m_storedLengths.push_back(text(m_links, 3));
            m_lengths.push_back(std::atoll(m_storedLengths.back().c_str()));
        }
        sqlite3_reset(m_links);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_links = nullptr;
    sqlite3_stmt* m_log = nullptr;
    sqlite3_stmt* m_refresh = nullptr;
    std::vector<qint64> m_keys;
    std::vector<std::string> m_descriptions;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_storedLengths;
    std::vector<long long> m_lengths;
};

// The main window's side of a pass on its own connection.
struct Watch {
    explicit Watch(const QString& storePath)
        : db(store::openStore(storePath)),
          Data3(*db, QStringLiteral("link")),
          Data4(*db, QStringLiteral("updates")),
          Data5(*db, QStringLiteral("ops")),
          Data6(*db, QStringLiteral("temp")) {
        reopen();
    }
    // As the main window's load opens them: nothing of the links is read yet.
    void reopen() {
        for (platform::db::Recordset* recordset : {&Data3, &Data4, &Data5, &Data6}) {
            recordset->open();
        }
    }
    void pass() { watch::CheckForUpdates(records, state, system, window); }

    std::unique_ptr<platform::db::Database> db;
    platform::db::Recordset Data3;
    platform::db::Recordset Data4;
    platform::db::Recordset Data5;
    platform::db::Recordset Data6;
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    platform::DesktopSystem system;
    NoWindow window;
};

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
    Watch watch(storePath);
    watch.db->exec(QStringLiteral("UPDATE ops SET pou = '2', bou = '2'"));
    Bare bare(storePath);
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
        measure(count, count >= 1000000 ? 3 : count >= 100000 ? 7 : 11);
    }
    return 0;
}
