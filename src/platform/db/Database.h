#pragma once

#include <SQLiteCpp/Exception.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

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
//
// The store is shared with other programs. Whatever keeps the store's rows (a record set's
// read-ahead, its keys) goes by one rule: it answers only while its table's version is the one
// it was read at. The version moves when another program commits, when this connection changes
// a row of the table (by any statement), and when a transaction is rolled back.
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
    // Throws the failure of a raw statement's step, once the statement is reset for its next use.
    [[noreturn]] void failStatement(sqlite3_stmt* statement, const QString& what) const;

    // Names are matched as the store matches them, without regard to the case of ASCII letters.
    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);

    // A write transaction that takes the store's write lock at once.
    void beginImmediate();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Where one table's rows stand; it stays at one address for the life of the connection.
    struct TableVersion {
        quint64 written = 0;      // the moment of this connection's last change of a row
        quint64 rowsChanged = 0;  // how many rows this connection has changed
    };
    TableVersion& tableVersion(const QString& table);
    // The table's version now: first looks whether another program has committed since the
    // last look. Outside a transaction every read looks; inside one, the first read does.
    // Transactions begin and end through this class, whose hooks see every commit.
    quint64 versionOf(const TableVersion& table);
    // The version as of the last look, for a cache that has just taken in its own save.
    quint64 knownVersionOf(const TableVersion& table) const;

    static QString quoted(const QString& identifier);

    SQLite::Database& handle() { return *m_db; }

private:
    friend class ReadTransaction;

    struct NamedVersion {
        std::string table;
        TableVersion version;
    };

    void lookForOthersCommits();
    void rowChanged(const char* table);
    void storeChanged() { m_storeChanged = ++m_clock; }
    // A transaction may have ended, or begun: the next read inside one looks at the store.
    void transactionEnded() { ++m_transactions; }

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    std::unordered_map<std::string, sqlite3_stmt*> m_rawStatements;
    std::vector<std::unique_ptr<NamedVersion>> m_versions;
    NamedVersion* m_lastChanged = nullptr;
    // Counts the events that may change rows; versions are moments of this clock.
    quint64 m_clock = 0;
    // Rows changed through this connection as the hook reported them, and as SQLite counts them.
    quint64 m_rowsChanged = 0;
    quint64 m_rowsChangedSeen = 0;
    qint64 m_changesSeen = 0;
    // The moment another program's commit or a rollback was last seen: every table moved then.
    quint64 m_storeChanged = 0;
    sqlite3_stmt* m_othersCommits = nullptr;
    qint64 m_othersCommitsSeen = -1;
    // Counts the ends of transactions as the hooks and our own commands see them, so that one
    // look at the store serves a whole transaction; 0 in m_lookedIn means none was looked in.
    quint64 m_transactions = 1;
    quint64 m_lookedIn = 0;
};

// Reads made while this lives see the store as it stood when the first of them began, and
// look for other programs' commits once. Does nothing inside a transaction already open.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database* m_db = nullptr;
};

// What failed, for a message: a text, or what makes one. The second form costs nothing until
// there is a failure to name, which suits the calls made for every row.
template <typename What>
QString describe(const What& what) {
    if constexpr (std::is_invocable_v<const What&>) {
        return what();
    } else {
        return QString(what);
    }
}

// Runs a piece of SQLiteCpp work and turns its exceptions into platform::Error.
template <typename What, typename Work>
auto sqliteCall(const What& what, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const SQLite::Exception& e) {
        throw Error(QStringLiteral("%1: %2").arg(describe(what), QString::fromUtf8(e.what())),
                    e.getExtendedErrorCode());
    }
}

}  // namespace platform::db
