#include "platform/db/Database.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>

namespace platform::db {

namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

Database::Database(const QString& path, OpenMode mode) : m_path(path) {
    // One thread uses the connection, so SQLite's own locking of each call is left out.
    int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing) {
        flags |= SQLite::OPEN_CREATE;
    }
    m_db = sqliteCall(QStringLiteral("Cannot open the store"), [&] {
        return std::make_unique<SQLite::Database>(path.toStdString(), flags, kBusyTimeoutMs);
    });
    // Every save is on disk when it returns, whatever journal the store was made with.
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    sqlite3* handle = m_db->getHandle();
    // Rows can go with no change of a row reported: a table dropped or altered through this
    // connection. Such statements are seen as they are prepared, just before they run.
    sqlite3_set_authorizer(
        handle,
        [](void* self, int action, const char* /*table*/, const char* /*detail*/,
           const char* /*database*/, const char* /*trigger*/) {
            if (action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE ||
                action == SQLITE_ALTER_TABLE) {
                static_cast<Database*>(self)->storeChanged();
            }
            return SQLITE_OK;
        },
        this);
    sqlite3_update_hook(
        handle,
        [](void* self, int /*operation*/, const char* /*database*/, const char* table,
           sqlite3_int64 /*rowid*/) { static_cast<Database*>(self)->rowChanged(table); },
        this);
    sqlite3_rollback_hook(
        handle,
        [](void* self) {
            auto* db = static_cast<Database*>(self);
            db->storeChanged();
            db->transactionEnded();
        },
        this);
    sqlite3_commit_hook(
        handle,
        [](void* self) {
            static_cast<Database*>(self)->transactionEnded();
            return 0;
        },
        this);
    m_othersCommits = &statement(QStringLiteral("PRAGMA data_version"));
    m_fileStamp =
        std::make_unique<StoreFileStamp>(QString::fromUtf8(sqlite3_db_filename(handle, "main")));
}

Database::~Database() {
    m_transaction.reset();
    sqlite3* handle = m_db->getHandle();
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    sqlite3_update_hook(handle, nullptr, nullptr);
    sqlite3_rollback_hook(handle, nullptr, nullptr);
    sqlite3_commit_hook(handle, nullptr, nullptr);
}

NoWaitForStore::NoWaitForStore(Database& db) : m_db(db) {
    sqlite3_busy_timeout(m_db.handle().getHandle(), 0);
}

NoWaitForStore::~NoWaitForStore() {
    sqlite3_busy_timeout(m_db.handle().getHandle(), kBusyTimeoutMs);
}

bool isBusy(const Error& error) {
    return (error.sqliteCode() & 0xff) == SQLITE_BUSY;
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

void Database::exec(const QString& sql) {
    // A command may begin or end a transaction, which no hook reports when it only read.
    transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_db->exec(sql.toStdString()); });
    transactionEnded();
}

Query::Query(SQLite::Statement& statement) : m_statement(&statement) {
    statement.clearBindings();
}

Query::~Query() {
    m_statement->tryReset();
}

SQLite::Statement& Database::statement(const QString& sql) {
    const std::string key = sql.toStdString();
    auto found = m_statements.find(key);
    if (found == m_statements.end()) {
        auto prepared = sqliteCall(QStringLiteral("Cannot prepare a store query"),
                                   [&] { return std::make_unique<SQLite::Statement>(*m_db, key); });
        found = m_statements.emplace(key, std::move(prepared)).first;
    }
    return *found->second;
}

Query Database::prepared(const QString& sql) {
    return Query(statement(sql));
}

bool Database::tableExists(const QString& table) {
    return sqliteCall(QStringLiteral("Cannot read the store's tables"), [&] {
        const Query query = prepared(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        query->bind(1, table.toStdString());
        return query->executeStep();
    });
}

QStringList Database::columnNames(const QString& table) {
    return sqliteCall(QStringLiteral("Cannot read the fields of table %1").arg(table), [&] {
        const Query query = prepared(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(table)));
        QStringList names;
        const int count = query->getColumnCount();
        for (int i = 0; i < count; ++i) {
            names << QString::fromUtf8(query->getColumnName(i));
        }
        return names;
    });
}

void Database::beginImmediate() {
    if (!inTransaction()) {
        m_transaction.reset();  // one the store ended itself, as after a full disk
    }
    if (m_transaction) {
        throw Error(QStringLiteral("A transaction on the store is already open."));
    }
    transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"),
               [&] { m_transaction.emplace(*m_db, SQLite::TransactionBehavior::IMMEDIATE); });
}

void Database::commit() {
    if (!m_transaction) {
        throw Error(QStringLiteral("No transaction on the store to commit."));
    }
    transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_transaction->commit(); });
    m_transaction.reset();
    transactionEnded();
}

void Database::rollback() {
    // SQLiteCpp's transaction rolls back as it ends; a store that undid it already has nothing
    // more to undo.
    m_transaction.reset();
    if (inTransaction()) {
        exec(QStringLiteral("ROLLBACK"));
    }
    transactionEnded();
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

Database::TableVersion& Database::tableVersion(const QString& table) {
    const std::string name = table.toStdString();
    for (const auto& named : m_versions) {
        if (sqlite3_stricmp(named->table.c_str(), name.c_str()) == 0) {
            return named->version;
        }
    }
    m_versions.push_back(std::make_unique<NamedVersion>(NamedVersion{name, {}}));
    return m_versions.back()->version;
}

void Database::rowChanged(const char* table) {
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

void Database::lookForOthersCommits() {
    sqlite3* handle = m_db->getHandle();
    // SQLite empties a whole table in one step, which it counts but reports to no hook.
    const sqlite3_int64 changes = sqlite3_total_changes64(handle);
    if (static_cast<quint64>(changes - m_changesSeen) > m_rowsChanged - m_rowsChangedSeen) {
        storeChanged();
    }
    m_changesSeen = changes;
    m_rowsChangedSeen = m_rowsChanged;
    // Inside a transaction nobody commits but us: one look serves the whole of it.
    const bool inTransaction = sqlite3_get_autocommit(handle) == 0;
    if (inTransaction && m_lookedIn == m_transactions) {
        return;
    }
    const bool fileFirst = !inTransaction && m_fileFirst > 0;
    if (fileFirst && (m_fileLookedIn == m_transactions || m_fileStamp->unchangedSinceLook())) {
        m_fileLookedIn = m_transactions;
        return;
    }
    // A look that a timer's next read may stand on; any other look leaves that one older, which
    // makes the next read only the more careful.
    const std::optional<StoreFileStamp::Look> fileAtLook =
        fileFirst ? std::optional(m_fileStamp->beforeLook()) : std::nullopt;
    // Other programs' commits alone; stepping it begins a read, which a transaction then keeps.
    const qint64 othersCommits = sqliteCall(QStringLiteral("Cannot read the store"), [&] {
        const Query look(*m_othersCommits);
        look->executeStep();
        return look->getColumn(0).getInt64();
    });
    if (fileAtLook) {
        m_fileStamp->looked(*fileAtLook);
        m_fileLookedIn = m_transactions;
    }
    m_lookedIn = inTransaction ? m_transactions : 0;
    if (othersCommits != m_othersCommitsSeen) {
        m_othersCommitsSeen = othersCommits;
        storeChanged();
    }
}

quint64 Database::versionOf(const TableVersion& table) {
    lookForOthersCommits();
    return knownVersionOf(table);
}

quint64 Database::knownVersionOf(const TableVersion& table) const {
    return std::max(table.written, m_storeChanged);
}

Database::TableMoment Database::momentOf(const TableVersion& table) {
    return {versionOf(table), table.rowsChanged};
}

bool Database::changedHereOnly(const TableVersion& table, const TableMoment& since, quint64 rows) {
    lookForOthersCommits();
    return since.version != 0 && m_storeChanged <= since.version &&
           table.rowsChanged == since.rowsChanged + rows;
}

ReadTransaction::ReadTransaction(Database& db) {
    if (!db.inTransaction()) {
        db.transactionEnded();
        sqliteCall(QStringLiteral("Store command failed"), [&] {
            m_transaction.emplace(db.handle(), SQLite::TransactionBehavior::DEFERRED);
        });
        m_db = &db;
    }
}

ReadTransaction::~ReadTransaction() {
    if (m_db == nullptr) {
        return;
    }
    // A read ends with a commit: a rollback would tell the hooks that rows went back.
    if (m_db->inTransaction()) {
        try {
            m_transaction->commit();
        } catch (const SQLite::Exception&) {
            // Ending a read cannot lose anything: SQLiteCpp drops the read as it goes.
        }
    }
    m_transaction.reset();
    m_db->transactionEnded();
}

QString Database::quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace platform::db
