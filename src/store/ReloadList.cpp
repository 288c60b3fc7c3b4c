#include "store/ReloadList.h"

#include "platform/db/Recordset.h"

namespace store {

namespace {

// Steps 1 to 4: fills the slots, ending on the last record; returns the record count.
qsizetype readSlots(platform::db::Recordset& records, const QString& descField,
                    const QString& pathField, SlotArray<QString>& LinkDesc,
                    SlotArray<QString>& LinkPath) {
    // The walk sees the table at one moment, and looks for other programs' commits once. The
    // list shows the table as it stands, other programs' deletes and appends too, so that the
    // record set's places are those of the entries shown.
    const platform::db::ReadTransaction snapshot(records.database());
    records.Requery();
    records.MoveLast();
    const qsizetype n = records.RecordCount();
    records.MoveFirst();
    LinkDesc.reserve(n);
    LinkPath.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        LinkDesc(i) = records.field(descField);
        LinkPath(i) = records.field(pathField);
        if (i != n) {
            records.MoveNext();
        }
    }
    return n;
}

}  // namespace

void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ListBox& List1) {
    const qsizetype n = readSlots(records, descField, pathField, LinkDesc, LinkPath);
    QStringList entries;
    entries.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        entries << LinkDesc.at(i);
    }
    List1.clear();
    List1.addItems(entries);
}

}  // namespace store
