#pragma once

#include <SQLiteCpp/Exception.h>

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Error.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

struct sqlite3_stmt;

namespace platform::db {

// A statement of the connection's cache, in use until this goes out of scope. Then it is
// reset, so that no finished query keeps a read of the store open.
class Query {
public:
    explicit Query(SQLite::Statement& statement);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    SQLite::Statement* operator->() const { return m_statement; }
    SQLite::Statement& operator*() const { return *m_statement; }

private:
    SQLite::Statement* m_statement;
};

// One SQLite connection to one store file, shared by every record set of the process.
// Every write made outside an explicit transaction is on disk when it returns.
class Database {
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    explicit Database(const QString& path, OpenMode mode = OpenMode::ExistingOnly);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    bool isReadOnly() const;

    void exec(const QString& sql);
    // A statement prepared once and kept; it comes with no values bound.
    Query prepared(const QString& sql);
    // The kept statement itself, for callers that hold on to it; use it through a Query.
    SQLite::Statement& statement(const QString& sql);
    // A kept statement for SQLite's own interface, where a read of many rows is hot. It stays
    // valid for the life of the connection; the caller resets it after each use.
    sqlite3_stmt* rawStatement(const QString& sql);
    // A failure of the last call on this connection, as an error to throw.
    Error lastError(const QString& what) const;

    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);

    // A write transaction that takes the store's write lock at once.
    void beginImmediate();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Counts the writes to each table, so that record sets know when their read-ahead is stale.
    // A table's counter stays at one address for the life of the connection.
    struct TableVersion {
        quint64 value = 0;
    };
    TableVersion& tableVersion(const QString& table);
    quint64 noteWritten(TableVersion& version) { return version.value = ++m_allWrites; }
    quint64 noteTableWritten(const QString& table) { return noteWritten(tableVersion(table)); }
    // Changes whenever another connection, of this program or another, commits to the store.
    qint64 dataVersion();

    static QString quoted(const QString& identifier);

    SQLite::Database& handle() { return *m_db; }

private:
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    std::unordered_map<std::string, sqlite3_stmt*> m_rawStatements;
    std::map<QString, TableVersion> m_versions;
    quint64 m_allWrites = 0;
};

// Runs a piece of SQLiteCpp work and turns its exceptions into platform::Error.
template <typename Work>
auto sqliteCall(const QString& what, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const SQLite::Exception& e) {
        throw Error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(e.what())),
                    e.getExtendedErrorCode());
    }
}

}  // namespace platform::db
