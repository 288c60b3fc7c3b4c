#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// What the bare programs of the benchmarks call SQLite through: plain C calls, each result checked
// and a failure fatal, since a baseline that went wrong has no figure to give.
namespace bench::bare {

// The store opened for reading and writing, with synchronous FULL as the program's own.
sqlite3* open(const QString& storePath);
void check(int result, sqlite3* db);
// Prepared to be kept, as the pass keeps its own statements.
sqlite3_stmt* prepare(sqlite3* db, const char* sql);
void exec(sqlite3* db, const char* sql);
void step(sqlite3* db, sqlite3_stmt* statement);

}  // namespace bench::bare
