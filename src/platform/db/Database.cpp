#include "platform/db/Database.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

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
    try {
        m_changes = std::make_unique<ChangeTracker>(
            m_db->getHandle(), statement(QStringLiteral("PRAGMA data_version")));
        // Every save is on disk when it returns, whatever journal the store was made with.
        exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (const Error& error) {
        // The first touches of the file: a store in WAL mode makes its shared memory file here,
        // which a full disk refuses as a "disk I/O error".
        if (lastFailureWasFullDisk()) {
            throw Error(error.message(), SQLITE_FULL);
        }
        throw;
    }
}

Database::~Database() {
    m_transaction.reset();
    m_changes.reset();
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

bool Database::lastFailureWasFullDisk() const {
    const int error = sqlite3_system_errno(m_db->getHandle());
#ifdef EDQUOT
    if (error == EDQUOT) {
        return true;
    }
#endif
    return error == ENOSPC;
}

void Database::exec(const QString& sql) {
    // A command may begin or end a transaction, which no hook reports when it only read.
    m_changes->transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_db->exec(sql.toStdString()); });
    m_changes->transactionEnded();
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

QString Database::nonTableNamed(const QString& name) {
    return sqliteCall(QStringLiteral("Cannot read the store's tables"), [&] {
        const Query query = prepared(QStringLiteral(
            "SELECT type FROM sqlite_master WHERE type <> 'table' AND name = ? COLLATE NOCASE"));
        query->bind(1, name.toStdString());
        return query->executeStep() ? QString::fromUtf8(query->getColumn(0).getText()) : QString();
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
    m_changes->transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"),
               [&] { m_transaction.emplace(*m_db, SQLite::TransactionBehavior::IMMEDIATE); });
}

void Database::commit() {
    if (!m_transaction) {
        throw Error(QStringLiteral("No transaction on the store to commit."));
    }
    m_changes->transactionEnded();
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_transaction->commit(); });
    m_transaction.reset();
    m_changes->transactionEnded();
}

void Database::rollback() {
    // SQLiteCpp's transaction rolls back as it ends; a store that undid it already has nothing
    // more to undo.
    m_transaction.reset();
    if (inTransaction()) {
        exec(QStringLiteral("ROLLBACK"));
    }
    m_changes->transactionEnded();
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

ReadTransaction::ReadTransaction(Database& db) {
    if (!db.inTransaction()) {
        db.changes().transactionEnded();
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
    m_db->changes().transactionEnded();
}

QString Database::quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace platform::db
