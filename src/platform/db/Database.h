#pragma once

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/db/StoreFileStamp.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace platform::db {

// The case of an ASCII letter folded, as the store folds it; other letters keep their case.
inline char16_t foldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Whether the store takes two names for one.
inline bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldAscii(a[i].unicode()) != foldAscii(b[i].unicode())) {
            return false;
        }
    }
    return true;
}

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
// The store is shared with other programs. The rows a record set keeps (TableRows) go by one
// rule: they answer only while their table's version is the one they were read at. The version
// moves when another program commits, when this connection changes a row of the table (by any
// statement), and when a transaction is rolled back.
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
    // A statement prepared once and kept, by its text; it comes with no values bound.
    Query prepared(const QString& sql);
    // The kept statement itself, for callers that hold on to it; use it through a Query.
    SQLite::Statement& statement(const QString& sql);

    // Names are matched as the store matches them, without regard to the case of ASCII letters.
    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);

    // A write transaction, SQLiteCpp's, that takes the store's write lock at once. A commit
    // that fails leaves it open, for rollback() to end.
    void beginImmediate();
    void commit();
    // Ends the transaction, if one is open, undoing it.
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

    // Where a table stood at a look, for a later look to tell what came since.
    struct TableMoment {
        quint64 version = 0;
        quint64 rowsChanged = 0;
    };
    TableMoment momentOf(const TableVersion& table);
    // Whether, since the moment, the table changed through this connection alone, by the count
    // of rows given: no other program committed and nothing was rolled back. Looks first.
    bool changedHereOnly(const TableVersion& table, const TableMoment& since, quint64 rows);

    static QString quoted(const QString& identifier);

    SQLite::Database& handle() { return *m_db; }

private:
    friend class ReadTransaction;
    friend class LookAtTheFileFirst;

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
    std::optional<SQLite::Transaction> m_transaction;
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
    SQLite::Statement* m_othersCommits = nullptr;
    qint64 m_othersCommitsSeen = -1;
    // While above 0, a look outside a transaction asks the store only once its file has moved,
    // and one look serves until a transaction begins or ends (m_transactions as of the look).
    int m_fileFirst = 0;
    quint64 m_fileLookedIn = 0;
    std::unique_ptr<StoreFileStamp> m_fileStamp;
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
    std::optional<SQLite::Transaction> m_transaction;
};

// Reads made while this lives find a store that another program holds busy at once, instead
// of waiting for it to be let go: for a read that comes again soon, as a timer's does.
class NoWaitForStore {
public:
    explicit NoWaitForStore(Database& db);
    ~NoWaitForStore();
    NoWaitForStore(const NoWaitForStore&) = delete;
    NoWaitForStore& operator=(const NoWaitForStore&) = delete;

private:
    Database& m_db;
};

// Reads made while this lives look at the store file before they look for other programs'
// commits in the store, and ask the store only where the file tells them that something may
// have been written; and one look serves them all, until a transaction begins or ends: for the
// reads of a timer's tick, which comes again soon.
class LookAtTheFileFirst {
public:
    explicit LookAtTheFileFirst(Database& db) : m_db(db) {
        if (m_db.m_fileFirst++ == 0) {
            m_db.m_fileLookedIn = 0;
        }
    }
    ~LookAtTheFileFirst() { --m_db.m_fileFirst; }
    LookAtTheFileFirst(const LookAtTheFileFirst&) = delete;
    LookAtTheFileFirst& operator=(const LookAtTheFileFirst&) = delete;

private:
    Database& m_db;
};

// Whether the failure is another program holding the store.
bool isBusy(const Error& error);

// The read's value, or nothing where another program holds the store now; it does not wait,
// and asks the store only where its file may have been written since the last look. Other
// failures throw as they come.
template <typename Read>
auto unlessBusy(Database& db, Read&& read) -> std::optional<decltype(read())> {
    const NoWaitForStore noWait(db);
    const LookAtTheFileFirst fileFirst(db);
    try {
        return read();
    } catch (const Error& error) {
        if (isBusy(error)) {
            return std::nullopt;
        }
        throw;
    }
}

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
