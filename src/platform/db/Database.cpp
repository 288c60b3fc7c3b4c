#include "platform/db/Database.h"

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
    int flags = SQLite::OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing) {
        flags |= SQLite::OPEN_CREATE;
    }
    m_db = sqliteCall(QStringLiteral("Cannot open the store"), [&] {
        return std::make_unique<SQLite::Database>(path.toStdString(), flags, kBusyTimeoutMs);
    });
    // Every save is on disk when it returns, whatever journal the store was made with.
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

Database::~Database() = default;

bool Database::isReadOnly() const {
    return sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

void Database::exec(const QString& sql) {
    sqliteCall(QStringLiteral("Store command failed"), [&] { m_db->exec(sql.toStdString()); });
}

Query::~Query() {
    m_statement->tryReset();
}

Query Database::prepared(const QString& sql) {
    const std::string key = sql.toStdString();
    auto found = m_statements.find(key);
    if (found == m_statements.end()) {
        auto statement = sqliteCall(QStringLiteral("Cannot prepare a store query"), [&] {
            return std::make_unique<SQLite::Statement>(*m_db, key);
        });
        found = m_statements.emplace(key, std::move(statement)).first;
    } else {
        found->second->clearBindings();
    }
    return Query(*found->second);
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
    ++m_allWrites;
    for (auto it = m_generations.begin(); it != m_generations.end(); ++it) {
        it.value() = ++m_allWrites;
    }
}

bool Database::inTransaction() const {
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

quint64 Database::tableGeneration(const QString& table) const {
    return m_generations.value(tableKey(table), 0);
}

quint64 Database::noteTableWritten(const QString& table) {
    const quint64 generation = ++m_allWrites;
    m_generations.insert(tableKey(table), generation);
    return generation;
}

QString Database::quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace platform::db
