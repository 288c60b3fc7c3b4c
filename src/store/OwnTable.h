#pragma once

#include <QString>

namespace platform::db {
class Database;
}

namespace store {

// Makes a table of the program's own good, inside the write transaction open: creates it where
// it is missing, and makes it anew, empty, where another program dropped it, put something else
// under its name or changed its form (its fields, an index or a trigger on it), since rows in a
// form the program did not write cannot be read as it wrote them. `create` is the table's one
// CREATE TABLE statement, as the store keeps it. Returns whether it had to make the table.
bool makeOwnTableGood(platform::db::Database& db, const QString& name, const QString& create);

}  // namespace store
