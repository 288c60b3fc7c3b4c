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

#include "platform/Error.h"
#include "platform/db/ChangeTracker.h"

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
// Every write made outside an explicit transaction is on disk when it returns. The store is
// shared with other programs: what this connection and they change is told by changes().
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
    // What else of the store's schema bears the name, without regard to case: "view",
    // "index", ...; empty when nothing does but a table, or nothing at all.
    QString nonTableNamed(const QString& name);
    QStringList columnNames(const QString& table);

    // A write transaction, SQLiteCpp's, that takes the store's write lock at once. A commit
    // that fails leaves it open, for rollback() to end.
    void beginImmediate();
    void commit();
    // Ends the transaction, if one is open, undoing it.
    void rollback();
    bool inTransaction() const;

    // Whether a table's rows may have changed since a look, by this connection or another.
    ChangeTracker& changes() { return *m_changes; }

    static QString quoted(const QString& identifier);

    SQLite::Database& handle() { return *m_db; }

private:
    // Whether the store's last call that failed in the system met a full disk or a used-up
    // quota, which SQLite's own codes do not tell from other failures ("disk I/O error").
    bool lastFailureWasFullDisk() const;

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    std::optional<SQLite::Transaction> m_transaction;
    std::unique_ptr<ChangeTracker> m_changes;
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
    explicit LookAtTheFileFirst(Database& db) : m_changes(db.changes()) {
        if (m_changes.m_fileFirst++ == 0) {
            m_changes.m_fileLookedIn = 0;
        }
    }
    ~LookAtTheFileFirst() { --m_changes.m_fileFirst; }
    LookAtTheFileFirst(const LookAtTheFileFirst&) = delete;
    LookAtTheFileFirst& operator=(const LookAtTheFileFirst&) = delete;

private:
    ChangeTracker& m_changes;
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
