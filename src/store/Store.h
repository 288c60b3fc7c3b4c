#pragma once

#include <QString>
#include <memory>

#include "platform/Error.h"
#include "platform/db/Database.h"

namespace store {

// Where the store lives: <store base>/taskerel/morvick30/data.mdb.
QString storePath();
// Where the store is, as the program's help names it.
QString storePathForHelp();

// A store that cannot be used; its message names the file and the reason, for the operator.
class StoreError : public platform::Error {
public:
    using platform::Error::Error;
};

// When the program's writes are tried on each table, and undone: as the store opens, or later,
// by tryTheProgramsWrites, so that a start need not wait for them before its window shows.
enum class WritesTried { Now, Later };

// Opens the store, creating it with its folders when there is no file. A missing table, or a
// missing single record of ops or temp, is made with its first values; nothing else is
// touched. A file that is not a store, or that cannot be opened or written, is left exactly as
// it was and a StoreError explains why. A store that had to be completed has the writes tried
// at once, whenever they were asked for.
std::unique_ptr<platform::db::Database> openStore(const QString& path,
                                                  WritesTried when = WritesTried::Now);

// Writes each table as the program will, then undoes it; a table that refuses a write gives a
// StoreError that names it, and the store is left as it was.
void tryTheProgramsWrites(platform::db::Database& db, const QString& path);

}  // namespace store
