/*
 * Compares the files named in the link table with the lengths stored there, over one connection.
 * The three counting passes differ in where they call stat: in the SELECT's own loop, on threads
 * started for the pass, or on Qt's pool. They change no rows, whereas everyFileChanged() logs each
 * difference and refreshes the link. All but the one-thread count first fill the parallel vectors
 * through readLinks() and then work by index, so passes on one object must not overlap.
 */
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

#include "support/BareSqlite.h"

namespace bench {

namespace {

// SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the string must stay alive and
// unchanged until the statement has been stepped.
void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The braces fix the order of evaluation: the text is fetched first, so the byte count is that of
// its UTF-8 form.
std::string text(sqlite3_stmt* statement, int column) {
    return {reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

}  // namespace

BarePass::BarePass(const QString& storePath) {
    m_db = bare::open(storePath);
}

BarePass::~BarePass() {
    for (sqlite3_stmt* statement : {m_links, m_linksWithDescriptions, m_log, m_refresh}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

long long BarePass::unchangedOnOneThread(WriteLock lock) {
    if (m_links == nullptr) {
        m_links = bare::prepare(m_db, "SELECT rowid, path, dato FROM link");
    }
    if (lock == WriteLock::Held) {
        // IMMEDIATE takes the write lock here, not at a first write, which this pass never makes.
        bare::exec(m_db, "BEGIN IMMEDIATE");
    }
    long long changed = 0;
    struct stat facts {};
    while (sqlite3_step(m_links) == SQLITE_ROW) {
        // SQLite owns this pointer and it lasts only until the next step, so the stat has to
        // happen within this turn of the loop.
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(m_links, 1));
        // A file that cannot be looked at is not counted as changed.
        if (::stat(path, &facts) == 0 && facts.st_size != sqlite3_column_int64(m_links, 2)) {
            ++changed;
        }
    }
    sqlite3_reset(m_links);
    if (lock == WriteLock::Held) {
        bare::exec(m_db, "COMMIT");
    }
    return changed;
}

// The caller works as one of the threads, so threads - 1 helpers are started. The number must be
// at least 1, since the link count is divided by it.
long long BarePass::unchangedOnThreads(int threads) {
    bare::exec(m_db, "BEGIN IMMEDIATE");
    readLinks(false);
    std::atomic<long long> changed{0};
    // Each thread counts in a local and adds to the shared atomic once, which keeps the threads
    // from contending at every changed file.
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
        // Leaving this block joins the helpers, so the total is complete before the COMMIT and the
        // return.
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < n; ++t) {
            // Neighbouring shares meet without gap or overlap even when the division leaves a
            // remainder: 10 links on 4 threads give 0-2, 2-5, 5-7 and 7-10, each end excluded.
            helpers.emplace_back(share, count * t / n, count * (t + 1) / n);
        }
        share(0, count / n);
    }
    bare::exec(m_db, "COMMIT");
    return changed;
}

long long BarePass::unchangedOnQtPool() {
    bare::exec(m_db, "BEGIN IMMEDIATE");
    readLinks(false);
    // blockingMap() hands over elements, not positions, so the sequence holds the indexes into
    // m_paths and m_lengths. It returns only when all calls are done, which keeps the captured
    // reference to changed valid.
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
    bare::exec(m_db, "COMMIT");
    return changed;
}

// A stored length of 0 differs from the size of any file that is not empty; an empty file still
// counts as unchanged.
void BarePass::markAllChanged() {
    bare::exec(m_db, "UPDATE link SET dato = '0'; DELETE FROM updates; UPDATE temp SET ny = '1'");
}

void BarePass::everyFileChanged() {
    if (m_log == nullptr) {
        m_log =
            bare::prepare(m_db, "INSERT INTO updates (desc, path, dato, tid) VALUES (?, ?, ?, ?)");
        m_refresh = bare::prepare(m_db, "UPDATE link SET dato = ? WHERE rowid = ?");
    }
    bare::exec(m_db, "BEGIN IMMEDIATE");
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
        // tm_mon counts from 0 and tm_year from 1900, so 5 March 2026 at 14:07:09 local time has
        // month 2 and year 126 and becomes 05/03/26 14:07:09.
        std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year % 100, local.tm_hour, local.tm_min,
                      local.tm_sec);
        bindText(m_log, 1, m_descriptions[i]);
        bindText(m_log, 2, m_paths[i]);
        // The log gets the length from before the change, as the text that was stored; the new one
        // goes to the link below.
        bindText(m_log, 3, m_storedLengths[i]);
        sqlite3_bind_text(m_log, 4, date, -1, SQLITE_STATIC);
        bare::step(m_db, m_log);
        std::snprintf(length, sizeof length, "%lld", static_cast<long long>(facts.st_size));
        sqlite3_bind_text(m_refresh, 1, length, -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_refresh, 2, m_keys[i]);
        bare::step(m_db, m_refresh);
    }
    bare::exec(m_db, "COMMIT");
}

void BarePass::readLinks(bool withDescriptions) {
    // A reference to the member pointer, so that the statement prepared below is kept for later
    // passes.
    sqlite3_stmt*& links = withDescriptions ? m_linksWithDescriptions : m_links;
    if (links == nullptr) {
        links =
            bare::prepare(m_db, withDescriptions ? "SELECT rowid, path, dato, \"Desc\" FROM link"
                                                 : "SELECT rowid, path, dato FROM link");
    }
    // Clearing keeps the vectors' capacity for the next pass. Without descriptions m_descriptions
    // stays empty and must not be indexed.
    m_keys.clear();
    m_descriptions.clear();
    m_paths.clear();
    m_storedLengths.clear();
    m_lengths.clear();
    while (sqlite3_step(links) == SQLITE_ROW) {
        m_keys.push_back(sqlite3_column_int64(links, 0));
        m_paths.push_back(text(links, 1));
        m_storedLengths.push_back(text(links, 2));
        // Text that does not start with a number gives 0.
        m_lengths.push_back(std::atoll(m_storedLengths.back().c_str()));
        if (withDescriptions) {
            m_descriptions.push_back(text(links, 3));
        }
    }
    sqlite3_reset(links);
}

}  // namespace bench
