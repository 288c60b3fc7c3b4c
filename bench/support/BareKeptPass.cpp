/*
 * Goes through the link table in one transaction and compares each file's size with the length
 * stored in its row. For a regular file whose size differs it adds a row to updates, puts the
 * bytes it read into bare_kept under that row's id, and writes the new length back to link. The
 * constructor opens the store and makes bare_kept, while pass() prepares its statements on its
 * first call and reuses them afterwards. The link and updates tables must exist by that first
 * call.
 */
#include "support/BareKeptPass.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/BareSqlite.h"

namespace bench {

namespace {

// Caps the bytes kept from one file in one pass, and so sets the size of the one buffer that all
// files share.
constexpr long long kKept = 64 * 1024;

}  // namespace

BareKeptPass::BareKeptPass(const QString& storePath) {
    m_db = bare::open(storePath);
    bare::exec(m_db,
               "CREATE TABLE IF NOT EXISTS bare_kept (update_id INTEGER PRIMARY KEY, kept BLOB)");
}

BareKeptPass::~BareKeptPass() {
    // Statements go first because sqlite3_close() refuses to close a connection that still has
    // some. If pass() never ran they are null, which sqlite3_finalize() ignores.
    for (sqlite3_stmt* statement : {m_links, m_log, m_text, m_refresh}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

void BareKeptPass::pass() {
    if (m_links == nullptr) {
        m_links = bare::prepare(m_db, "SELECT rowid, \"Desc\", path, dato FROM link");
        m_log =
            bare::prepare(m_db, "INSERT INTO updates (desc, path, dato, tid) VALUES (?, ?, ?, ?)");
        m_text = bare::prepare(m_db, "INSERT INTO bare_kept (update_id, kept) VALUES (?, ?)");
        m_refresh = bare::prepare(m_db, "UPDATE link SET dato = ? WHERE rowid = ?");
    }
    bare::exec(m_db, "BEGIN IMMEDIATE");
    struct Link {
        long long id;
        std::string description;
        std::string path;
        std::string stored;
    };
    std::vector<Link> links;
    const auto text = [this](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(m_links, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_links, column)));
    };
    while (sqlite3_step(m_links) == SQLITE_ROW) {
        links.push_back({sqlite3_column_int64(m_links, 0), text(1), text(2), text(3)});
    }
    // The rows are copied out and the SELECT reset before the loop, so the UPDATE of link never
    // runs under an open read of that table.
    sqlite3_reset(m_links);
    struct stat facts {};
    std::vector<char> added(static_cast<std::size_t>(kKept));
    char length[24];
    char date[64];
    for (const Link& link : links) {
        const long long stored = std::atoll(link.stored.c_str());
        if (::stat(link.path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
            facts.st_size == stored) {
            continue;
        }
        // A file grown from 100 to 150 bytes is read from 100 for 50 bytes. One that shrank from
        // 100 to 40 is read from 0 for 40.
        const long long from = facts.st_size > stored ? stored : 0;
        const long long count = std::min(kKept, static_cast<long long>(facts.st_size) - from);
        ssize_t got = 0;
        // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the
        // stat. If the open fails, got stays 0 and the change is logged with an empty blob.
        const int file = ::open(link.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file >= 0) {
            got = ::pread(file, added.data(), static_cast<std::size_t>(count), from);
            ::close(file);
        }
        struct tm local {};
        localtime_r(&facts.st_mtime, &local);
        std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year % 100, local.tm_hour, local.tm_min,
                      local.tm_sec);
        const auto bind = [](sqlite3_stmt* statement, int index, const std::string& value) {
            sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                              SQLITE_STATIC);
        };
        bind(m_log, 1, link.description);
        bind(m_log, 2, link.path);
        bind(m_log, 3, link.stored);
        sqlite3_bind_text(m_log, 4, date, -1, SQLITE_STATIC);
        bare::step(m_db, m_log);
        // The id must be taken before the insert into bare_kept, which sets the connection's last
        // rowid anew.
        sqlite3_bind_int64(m_text, 1, sqlite3_last_insert_rowid(m_db));
        sqlite3_bind_blob(m_text, 2, added.data(), static_cast<int>(std::max<ssize_t>(got, 0)),
                          SQLITE_STATIC);
        bare::step(m_db, m_text);
        std::snprintf(length, sizeof length, "%lld", static_cast<long long>(facts.st_size));
        sqlite3_bind_text(m_refresh, 1, length, -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_refresh, 2, link.id);
        bare::step(m_db, m_refresh);
    }
    bare::exec(m_db, "COMMIT");
}

}  // namespace bench
