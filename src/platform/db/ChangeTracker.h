#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/StoreFileStamp.h"

struct sqlite3;

namespace SQLite {
class Statement;
}

namespace platform::db {

// Where one table's rows stand; it stays at one address for the life of the connection.
struct TableVersion {
    quint64 written = 0;      // the moment of this connection's last change of a row
    quint64 rowsChanged = 0;  // how many rows this connection has changed
};

// Where a table stood at a look, for a later look to tell what came since.
struct TableMoment {
    quint64 version = 0;
    quint64 rowsChanged = 0;
};

// Tells whether a table's rows may have changed since they were read, for the rows a record set
// keeps (TableRows): they answer only while their table's version is the one they were read at.
// The version moves when another program commits (PRAGMA data_version), when this connection
// changes a row of the table (SQLite's update hook, by any statement), and when a transaction is
// rolled back or a table dropped or altered (SQLite's rollback hook and authorizer). A timer's
// reads look at the store file first (LookAtTheFileFirst, in Database.h).
class ChangeTracker {
public:
    // Sets the hooks on the connection, and looks at other programs' commits through the
    // statement, a prepared "PRAGMA data_version".
    ChangeTracker(sqlite3* connection, SQLite::Statement& dataVersion);
    ~ChangeTracker();
    ChangeTracker(const ChangeTracker&) = delete;
    ChangeTracker& operator=(const ChangeTracker&) = delete;

    TableVersion& tableVersion(const QString& table);
    // The table's version now: first looks whether another program has committed since the
    // last look. Outside a transaction every read looks; inside one, the first read does.
    // Transactions begin and end through Database, whose hooks see every commit.
    quint64 versionOf(const TableVersion& table);
    // The version as of the last look, for a cache that has just taken in its own save.
    quint64 knownVersionOf(const TableVersion& table) const;
    TableMoment momentOf(const TableVersion& table);
    // Whether, since the moment, the table changed through this connection alone, by the count
    // of rows given: no other program committed and nothing was rolled back. Looks first.
    bool changedHereOnly(const TableVersion& table, const TableMoment& since, quint64 rows);

    // A transaction may have ended, or begun: the next read inside one looks at the store.
    // Database calls it around every command that may begin or end one.
    void transactionEnded() { ++m_transactions; }

private:
    friend class LookAtTheFileFirst;

    struct NamedVersion {
        std::string table;
        TableVersion version;
    };

    void lookForOthersCommits();
    void rowChanged(const char* table);
    void storeChanged() { m_storeChanged = ++m_clock; }

    sqlite3* m_connection;
    SQLite::Statement& m_othersCommits;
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
    qint64 m_othersCommitsSeen = -1;
    // While above 0, a look outside a transaction asks the store only once its file has moved,
    // and one look serves until a transaction begins or ends (m_transactions as of the look).
    int m_fileFirst = 0;
    quint64 m_fileLookedIn = 0;
    StoreFileStamp m_fileStamp;
    // Counts the ends of transactions as the hooks and our own commands see them, so that one
    // look at the store serves a whole transaction; 0 in m_lookedIn means none was looked in.
    quint64 m_transactions = 1;
    quint64 m_lookedIn = 0;
};

}  // namespace platform::db
