#include "store/ReloadList.h"

#include "platform/db/Recordset.h"

namespace store {

namespace {

// One column of each record, in record order.
struct Columns {
    QStringList desc;
    QStringList path;
};

// Steps 1 to 4, ending on the last record.
Columns readColumns(platform::db::Recordset& records, const QString& descField,
                    const QString& pathField) {
    // The walk sees the table at one moment, and looks for other programs' commits once. The
    // list shows the table as it stands, other programs' deletes and appends too, so that the
    // record set's places are those of the entries shown.
    const platform::db::ReadTransaction snapshot(records.database());
    records.Requery();
    records.MoveLast();
    const qsizetype n = records.RecordCount();
    records.MoveFirst();
    Columns columns;
    columns.desc.reserve(n);
    columns.path.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        columns.desc << records.field(descField);
        columns.path << records.field(pathField);
        if (i != n) {
            records.MoveNext();
        }
    }
    return columns;
}

}  // namespace

void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ListBox& List1, const WalkRecords& walkRecords) {
    Columns columns;
    const auto walk = [&] { columns = readColumns(records, descField, pathField); };
    if (walkRecords) {
        walkRecords(walk);
    } else {
        walk();
    }
    const qsizetype n = columns.desc.size();
    LinkDesc.reserve(n);
    LinkPath.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        // The list shares the descriptions' texts with the slots.
        LinkDesc(i) = columns.desc.at(i - 1);
        LinkPath(i) = std::move(columns.path[i - 1]);
    }
    List1.clear();
    List1.addItems(columns.desc);
}

}  // namespace store
