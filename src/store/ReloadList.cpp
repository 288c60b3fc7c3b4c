#include "store/ReloadList.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "platform/db/Recordset.h"

namespace store {

namespace {

// The two fields of every record, in record order: the slots' columns, and the list's entries,
// which share the descriptions' texts.
struct Columns {
    std::vector<QString> desc;
    std::vector<QString> path;
    QStringList entries;
};

// Steps 1 to 4, ending on the last record.
Columns readColumns(platform::db::Recordset& records, const QString& descField,
                    const QString& pathField) {
    using platform::db::Database;
    // The walk sees the table at one moment, and looks for other programs' commits once. The
    // list shows the table as it stands, other programs' deletes and appends too, so that the
    // record set's places are those of the entries shown.
    Database& db = records.database();
    const platform::db::ReadTransaction snapshot(db);
    records.Requery();
    records.MoveLast();
    const qsizetype n = records.RecordCount();
    // The record set now holds the table's rows in row id order, as of this snapshot: one
    // query gives their two fields in the same order, without a move per record.
    const QString what = QStringLiteral("Cannot read table %1").arg(records.table());
    const platform::db::Query query =
        db.prepared(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                        .arg(Database::quoted(descField), Database::quoted(pathField),
                             Database::quoted(records.table())));
    const auto text = [&query](int index) {
        const SQLite::Column value = query->getColumn(index);
        const char* bytes = value.getText(nullptr);
        return QString::fromUtf8(bytes, value.getBytes());
    };
    Columns columns;
    columns.desc.reserve(static_cast<std::size_t>(n));
    columns.path.reserve(static_cast<std::size_t>(n));
    columns.entries.reserve(n);
    while (platform::db::sqliteCall(what, [&query] { return query->executeStep(); })) {
        columns.desc.push_back(text(0));
        columns.path.push_back(text(1));
        columns.entries << columns.desc.back();
    }
    return columns;
}

}  // namespace

void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ReloadTarget& List1, const RunStep& runStep) {
    const auto run = [&runStep](const std::function<void()>& step) {
        if (runStep) {
            runStep(step);
        } else {
            step();
        }
    };
    Columns columns;
    run([&] { columns = readColumns(records, descField, pathField); });
    // The old slots still hold the old entries' texts, so clearing the list frees none of them.
    List1.clear();
    List1.addItems(columns.entries);
    std::vector<QString> oldDesc = LinkDesc.assign(std::move(columns.desc));
    std::vector<QString> oldPath = LinkPath.assign(std::move(columns.path));
    // A million texts take a while to free.
    run([&] {
        oldDesc = {};
        oldPath = {};
    });
}

}  // namespace store
