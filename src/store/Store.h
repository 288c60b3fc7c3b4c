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

// Opens the store, creating it with its folders when there is no file. A missing table, or a
// missing single record of ops or temp, is made with its first values; nothing else is
// touched. A file that is not a store, or that cannot be opened or written, is left exactly as
// it was and a StoreError explains why.
std::unique_ptr<platform::db::Database> openStore(const QString& path);

}  // namespace store
