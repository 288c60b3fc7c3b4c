/*
 * Wraps the SQLite calls so that their results pass through check(), which ends the process on an
 * error, and callers need no error handling.
 */
#include "support/BareSqlite.h"

#include <sqlite3.h>

#include <QtGlobal>

namespace bench::bare {

sqlite3* open(const QString& storePath) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing store is fatal instead of being made empty.
    check(sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // The setting belongs to the connection, not to the file, so it is made at each open.
    exec(db, "PRAGMA synchronous = FULL");
    return db;
}

void check(int result, sqlite3* db) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        qFatal("bare SQLite: %s", sqlite3_errmsg(db));
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), db);
    return statement;
}

void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

void step(sqlite3* db, sqlite3_stmt* statement) {
    check(sqlite3_step(statement), db);
    // The reset readies the statement for new bindings; a row it gave is dropped.
    sqlite3_reset(statement);
}

}  // namespace bench::bare
