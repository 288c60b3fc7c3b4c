#pragma once

#include <QString>
#include <functional>

#include "store/ReloadTarget.h"
#include "store/SlotArray.h"

namespace platform::db {
class Recordset;
}

namespace store {

// Takes a snapshot of every record's description and path, as the table stands, into the slot
// arrays and lists the descriptions in record order: list entry k stands for slot k + 1 and
// absolute position k of the record set, until the next reload.
// Throws platform::Error at the first step that fails; the list and the slots are then left as
// they were, so that every entry still maps to its record. Ends with the last record current.
//
// The long steps, the walk over the records and the freeing of the texts that the new ones
// replace, run through `runStep` where it is given (off the GUI thread, say); they touch no list
// box, and the slots and the list are filled between them.
using RunStep = std::function<void(const std::function<void()>& step)>;
void ReloadList(platform::db::Recordset& records, const QString& descField,
                const QString& pathField, SlotArray<QString>& LinkDesc,
                SlotArray<QString>& LinkPath, ReloadTarget& List1, const RunStep& runStep = {});

}  // namespace store
