#include "store/ReloadList.h"

#include "platform/db/Recordset.h"

namespace store {

void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ListBox& List1) {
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
    QStringList entries;
    entries.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        entries << LinkDesc.at(i);
    }
    List1.clear();
    List1.addItems(entries);
}

}  // namespace store
