#include "platform/db/Database.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace platform::db {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString tableKey(const QString& table) {
    return table.toCaseFolded();
}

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
}

Database::~Database() {
    for (const auto& [sql, statement] : m_rawStatements) {
        sqlite3_finalize(statement);
    }
}

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

void Database::exec(const QString& sql) {
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_db->exec(sql.toStdString()); });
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

sqlite3_stmt* Database::rawStatement(const QString& sql) {
    const std::string key = sql.toStdString();
    const auto found = m_rawStatements.find(key);
    if (found != m_rawStatements.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db->getHandle(), key.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        throw lastError(QStringLiteral("Cannot prepare a store query"));
    }
    m_rawStatements.emplace(key, statement);
    return statement;
}

Error Database::lastError(const QString& what) const {
    sqlite3* handle = m_db->getHandle();
    return Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(handle))),
                 sqlite3_extended_errcode(handle));
}

bool Database::tableExists(const QString& table) {
    return sqliteCall(QStringLiteral("Cannot read the store's tables"),
                      [&] { return m_db->tableExists(table.toStdString()); });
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
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit() {
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback() {
    if (inTransaction()) {
        exec(QStringLiteral("ROLLBACK"));
    }
    // What a rollback undid may sit in any record set's read-ahead.
    for (auto& [table, version] : m_versions) {
        noteWritten(version);
    }
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

Database::TableVersion& Database::tableVersion(const QString& table) {
    return m_versions[tableKey(table)];
}

qint64 Database::dataVersion() {
    return sqliteCall(QStringLiteral("Cannot read the store"), [&] {
        const Query query = prepared(QStringLiteral("PRAGMA data_version"));
        query->executeStep();
        return static_cast<qint64>(query->getColumn(0).getInt64());
    });
}

QString Database::quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace platform::db
