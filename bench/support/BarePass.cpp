#include "support/BarePass.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace bench {

namespace {

void check(int result, sqlite3* db) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        qFatal("bare SQLite: %s", sqlite3_errmsg(db));
    }
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string text(sqlite3_stmt* statement, int column) {
    return {reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

}  // namespace

BarePass::BarePass(const QString& storePath) {
    check(sqlite3_open_v2(storePath.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
          m_db);
    exec("PRAGMA synchronous = FULL");
}

BarePass::~BarePass() {
    for (sqlite3_stmt* statement : {m_links, m_linksWithDescriptions, m_log, m_refresh}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

long long BarePass::unchangedOnOneThread(WriteLock lock) {
    if (m_links == nullptr) {
        m_links = prepare("SELECT rowid, path, dato FROM link");
    }
    if (lock == WriteLock::Held) {
        exec("BEGIN IMMEDIATE");
    }
    long long changed = 0;
    struct stat facts {};
    while (sqlite3_step(m_links) == SQLITE_ROW) {
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(m_links, 1));
        if (::stat(path, &facts) == 0 && facts.st_size != sqlite3_column_int64(m_links, 2)) {
            ++changed;
        }
    }
    sqlite3_reset(m_links);
    if (lock == WriteLock::Held) {
        exec("COMMIT");
    }
    return changed;
}

long long BarePass::unchangedOnThreads(int threads) {
    exec("BEGIN IMMEDIATE");
    readLinks(false);
    std::atomic<long long> changed{0};
    const auto share = [&](std::size_t from, std::size_t to) {
        long long mine = 0;
        struct stat facts {};
        for (std::size_t i = from; i < to; ++i) {
            if (::stat(m_paths[i].c_str(), &facts) == 0 && facts.st_size != m_lengths[i]) {
                ++mine;
            }
        }
        changed += mine;
    };
    const std::size_t count = m_paths.size();
    const auto n = static_cast<std::size_t>(threads);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < n; ++t) {
            helpers.emplace_back(share, count * t / n, count * (t + 1) / n);
        }
        share(0, count / n);
    }
    exec("COMMIT");
    return changed;
}

long long BarePass::unchangedOnQtPool() {
    exec("BEGIN IMMEDIATE");
    readLinks(false);
    std::vector<std::size_t> links(m_paths.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i] = i;
    }
    std::atomic<long long> changed{0};
    QtConcurrent::blockingMap(links, [this, &changed](std::size_t i) {
        struct stat facts {};
        if (::stat(m_paths[i].c_str(), &facts) == 0 && facts.st_size != m_lengths[i]) {
            ++changed;
        }
    });
    exec("COMMIT");
    return changed;
}

void BarePass::markAllChanged() {
    exec("UPDATE link SET dato = '0'; DELETE FROM updates; UPDATE temp SET ny = '1'");
}

void BarePass::everyFileChanged() {
    if (m_log == nullptr) {
        m_log = prepare("INSERT INTO updates (desc, path, dato, tid) VALUES (?, ?, ?, ?)");
        m_refresh = prepare("UPDATE link SET dato = ? WHERE rowid = ?");
    }
    exec("BEGIN IMMEDIATE");
    readLinks(true);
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

sqlite3_stmt* BarePass::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), m_db);
    return statement;
}

void BarePass::exec(const char* sql) {
    check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db);
}

void BarePass::step(sqlite3_stmt* statement) {
    check(sqlite3_step(statement), m_db);
    sqlite3_reset(statement);
}

void BarePass::readLinks(bool withDescriptions) {
    sqlite3_stmt*& links = withDescriptions ? m_linksWithDescriptions : m_links;
    if (links == nullptr) {
        links = prepare(withDescriptions ? "SELECT rowid, path, dato, \"Desc\" FROM link"
                                         : "SELECT rowid, path, dato FROM link");
    }
    m_keys.clear();
    m_descriptions.clear();
    m_paths.clear();
    m_storedLengths.clear();
    m_lengths.clear();
    while (sqlite3_step(links) == SQLITE_ROW) {
        m_keys.push_back(sqlite3_column_int64(links, 0));
        m_paths.push_back(text(links, 1));
        m_storedLengths.push_back(text(links, 2));
        m_lengths.push_back(std::atoll(m_storedLengths.back().c_str()));
        if (withDescriptions) {
            m_descriptions.push_back(text(links, 3));
        }
    }
    sqlite3_reset(links);
}

}  // namespace bench
