/*
 * Compares what the schema holds under a table's name with the one statement expected there, and
 * on any difference drops the table or view and creates it empty.
 */
#include "store/OwnTable.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Database.h"

namespace store {

using platform::db::Database;
using platform::db::sqliteCall;

bool makeOwnTableGood(Database& db, const QString& name, const QString& create) {
    struct Part {
        QString type;
        QString name;
        QString sql;
    };
    std::vector<Part> parts;
    sqliteCall(QStringLiteral("Cannot read the store's tables"), [&] {
        const platform::db::Query query = db.prepared(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE"));
        query->bind(1, name.toStdString());
        while (query->executeStep()) {
            parts.push_back({QString::fromUtf8(query->getColumn(0).getText()),
                             QString::fromUtf8(query->getColumn(1).getText()),
                             QString::fromUtf8(query->getColumn(2).getText())});
        }
    });
    // The text must match to the letter, and an index or trigger counts as a second part. For the
    // same reason `create` cannot have a UNIQUE field: its automatic index would have the table
    // emptied at every call.
    if (parts.size() == 1 && parts.front().type == QLatin1String("table") &&
        parts.front().sql == create) {
        return false;
    }
    // Dropping the table drops its indexes and triggers with it.
    for (const Part& part : parts) {
        // A view has to go too, as it would hold the name against CREATE TABLE.
        if (part.type == QLatin1String("table") || part.type == QLatin1String("view")) {
            db.exec(
                QStringLiteral("DROP %1 %2").arg(part.type.toUpper(), Database::quoted(part.name)));
        }
    }
    db.exec(create);
    return true;
}

}  // namespace store
