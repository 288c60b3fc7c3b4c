#include "platform/db/ChangeTracker.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/db/Database.h"

namespace platform::db {

ChangeTracker::ChangeTracker(sqlite3* connection, SQLite::Statement& dataVersion)
    : m_connection(connection),
      m_othersCommits(dataVersion),
      m_fileStamp(QString::fromUtf8(sqlite3_db_filename(connection, "main"))) {
    // Rows can go with no change of a row reported: a table dropped or altered through this
    // connection. Such statements are seen as they are prepared, just before they run.
    sqlite3_set_authorizer(
        connection,
        [](void* self, int action, const char* /*table*/, const char* /*detail*/,
           const char* /*database*/, const char* /*trigger*/) {
            if (action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE ||
                action == SQLITE_ALTER_TABLE) {
                static_cast<ChangeTracker*>(self)->storeChanged();
            }
            return SQLITE_OK;
        },
        this);
    sqlite3_update_hook(
        connection,
        [](void* self, int /*operation*/, const char* /*database*/, const char* table,
           sqlite3_int64 /*rowid*/) { static_cast<ChangeTracker*>(self)->rowChanged(table); },
        this);
    sqlite3_rollback_hook(
        connection,
        [](void* self) {
            auto* tracker = static_cast<ChangeTracker*>(self);
            tracker->storeChanged();
            tracker->transactionEnded();
        },
        this);
    sqlite3_commit_hook(
        connection,
        [](void* self) {
            static_cast<ChangeTracker*>(self)->transactionEnded();
            return 0;
        },
        this);
}

ChangeTracker::~ChangeTracker() {
    sqlite3_set_authorizer(m_connection, nullptr, nullptr);
    sqlite3_update_hook(m_connection, nullptr, nullptr);
    sqlite3_rollback_hook(m_connection, nullptr, nullptr);
    sqlite3_commit_hook(m_connection, nullptr, nullptr);
}

TableVersion& ChangeTracker::tableVersion(const QString& table) {
    const std::string name = table.toStdString();
    for (const auto& named : m_versions) {
        if (sqlite3_stricmp(named->table.c_str(), name.c_str()) == 0) {
            return named->version;
        }
    }
    m_versions.push_back(std::make_unique<NamedVersion>(NamedVersion{name, {}}));
    return m_versions.back()->version;
}

void ChangeTracker::rowChanged(const char* table) {
    ++m_rowsChanged;
    // Runs for every row a statement changes: the table last changed comes first.
    NamedVersion* named = m_lastChanged;
    if (named == nullptr || sqlite3_stricmp(named->table.c_str(), table) != 0) {
        named = nullptr;
        for (const auto& candidate : m_versions) {
            if (sqlite3_stricmp(candidate->table.c_str(), table) == 0) {
                named = candidate.get();
                break;
            }
        }
        if (named == nullptr) {
            return;  // no record set reads this table
        }
        m_lastChanged = named;
    }
    named->version.written = ++m_clock;
    ++named->version.rowsChanged;
}

void ChangeTracker::lookForOthersCommits() {
    // SQLite empties a whole table in one step, which it counts but reports to no hook.
    const sqlite3_int64 changes = sqlite3_total_changes64(m_connection);
    if (static_cast<quint64>(changes - m_changesSeen) > m_rowsChanged - m_rowsChangedSeen) {
        storeChanged();
    }
    m_changesSeen = changes;
    m_rowsChangedSeen = m_rowsChanged;
    // Inside a transaction nobody commits but us: one look serves the whole of it.
    const bool inTransaction = sqlite3_get_autocommit(m_connection) == 0;
    if (inTransaction && m_lookedIn == m_transactions) {
        return;
    }
    const bool fileFirst = !inTransaction && m_fileFirst > 0;
    if (fileFirst && (m_fileLookedIn == m_transactions || m_fileStamp.unchangedSinceLook())) {
        m_fileLookedIn = m_transactions;
        return;
    }
    // A look that a timer's next read may stand on; any other look leaves that one older, which
    // makes the next read only the more careful.
    const std::optional<StoreFileStamp::Look> fileAtLook =
        fileFirst ? std::optional(m_fileStamp.beforeLook()) : std::nullopt;
    // Other programs' commits alone; stepping it begins a read, which a transaction then keeps.
    const qint64 othersCommits = sqliteCall(QStringLiteral("Cannot read the store"), [&] {
        const Query look(m_othersCommits);
        look->executeStep();
        return look->getColumn(0).getInt64();
    });
    if (fileAtLook) {
        m_fileStamp.looked(*fileAtLook);
        m_fileLookedIn = m_transactions;
    }
    m_lookedIn = inTransaction ? m_transactions : 0;
    if (othersCommits != m_othersCommitsSeen) {
        m_othersCommitsSeen = othersCommits;
        storeChanged();
    }
}

quint64 ChangeTracker::versionOf(const TableVersion& table) {
    lookForOthersCommits();
    return knownVersionOf(table);
}

quint64 ChangeTracker::knownVersionOf(const TableVersion& table) const {
    return std::max(table.written, m_storeChanged);
}

TableMoment ChangeTracker::momentOf(const TableVersion& table) {
    return {versionOf(table), table.rowsChanged};
}

bool ChangeTracker::changedHereOnly(const TableVersion& table, const TableMoment& since,
                                    quint64 rows) {
    lookForOthersCommits();
    return since.version != 0 && m_storeChanged <= since.version &&
           table.rowsChanged == since.rowsChanged + rows;
}

}  // namespace platform::db
