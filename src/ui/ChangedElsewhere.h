#pragma once

#include <QString>
#include <functional>

#include "store/ShownRecord.h"

namespace platform::forms {
class Form;
}

namespace ui {

// What a window tells the operator when it did nothing to the record behind a list entry,
// because another program deleted or changed it, or held the store. `noun` names the record
// ("link"), `notDone` what was not done ("nothing was done to it").
QString changedElsewhereText(store::Since since, const QString& noun, const QString& notDone);

// What the operator is told of one change of a shown record that was not made.
struct ShownChange {
    QString noun;           // "link"
    QString nothingChosen;  // the whole box when no record is chosen
    QString failed;         // "Deleting the link failed"
    QString notDoneStale;   // what was not done, once another program deleted or changed it
    QString notDoneBusy;    // what was not done, while another program held the store
};

// Makes the change of the shown record, or says why nothing was changed and returns false.
// After another program's delete or change, `showStored` says so and lists the table as it
// stands; a store that was held or refused the change leaves the window as it is, so that the
// operator may try again or leave. The change runs off the GUI thread, which paints
// while the store answers SQLITE_BUSY: it must touch no widget.
bool changeShownRecord(platform::forms::Form& window, platform::db::Recordset& records,
                       const store::ShownRecord& shown, const ShownChange& texts,
                       const std::function<void()>& change,
                       const std::function<void(store::Since, const QString&)>& showStored);

}  // namespace ui
