#pragma once

#include <QString>
#include <functional>

#include "platform/db/Database.h"
#include "store/ReloadTarget.h"
#include "store/SlotArray.h"

namespace platform::db {
class Recordset;
}

namespace store {

// Where the table stood when a window's list was last filled from it; a reload after one change
// made through the window's record set changes the one entry in place when nothing else came
// between.
struct Listed {
    platform::db::TableMoment moment;
};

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
                const QString& pathField, SlotArray& LinkDesc, SlotArray& LinkPath,
                ReloadTarget& List1, const RunStep& runStep = {}, Listed* listed = nullptr);

// The same reload, right after the record set deleted the record at the entry's place, or saved
// a new description into it. Where the table changed in that alone since the list was filled,
// the entry is taken out of the list and the slots, or given the record's new description, in
// place; where anything else changed it (another program, another record set, a rollback), the
// whole list is read again. Either way the list ends as ReloadList leaves it.
enum class Changed { Deleted, Edited };
void ReloadAfter(Changed change, qsizetype position, platform::db::Recordset& records,
                 const QString& descField, const QString& pathField, SlotArray& LinkDesc,
                 SlotArray& LinkPath, ReloadTarget& List1, Listed& listed,
                 const RunStep& runStep = {});

}  // namespace store
