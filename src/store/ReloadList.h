#pragma once

#include <QString>

#include "store/ListBox.h"
#include "store/SlotArray.h"

namespace platform::db {
class Recordset;
}

namespace store {

// Takes a snapshot of every record's description and path, as the table stands, into the slot
// arrays and lists the descriptions in record order: list entry k stands for slot k + 1 and
// absolute position k of the record set, until the next reload.
// Throws platform::Error at the first step that fails; the list is then left as it was.
// Ends with the last record current.
void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ListBox& List1);

}  // namespace store
