/*
 * Carries out a window's change to the record it shows and tells the user when it was not made.
 * The change runs through store::changeShown off the GUI thread, and the outcome decides who
 * speaks: a busy store or an error gets a message box here, while a deleted or changed record goes
 * to the caller's showStored. True comes back only when the change was committed.
 */
#include "ui/ChangedElsewhere.h"

#include "platform/Error.h"
#include "platform/forms/Form.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/system/System.h"

namespace ui {

// The noun is a singular that takes a plain "s": "link" gives "this link" and "the links". The
// notDone text follows "so " in mid-sentence, so it needs a small first letter and no full stop.
// AsShown gives an empty text.
QString changedElsewhereText(store::Since since, const QString& noun, const QString& notDone) {
    switch (since) {
        case store::Since::Deleted:
            return QStringLiteral(
                       "Another program has deleted this %1 since the list was shown, so %2. The "
                       "list now shows the %1s as they are stored.")
                .arg(noun, notDone);
        case store::Since::Changed:
            return QStringLiteral(
                       "Another program has changed this %1 since the list was shown, so %2. The "
                       "list now shows the %1s as they are stored.")
                .arg(noun, notDone);
        case store::Since::StoreBusy:
            return QStringLiteral(
                       "The store is busy: another program has held it for longer than the "
                       "program waits, so %1. Nothing was changed. Try again in a moment.")
                .arg(notDone);
        case store::Since::AsShown:
            break;
    }
    return {};
}

bool changeShownRecord(platform::forms::Form& window, platform::db::Recordset& records,
                       const store::ShownRecord& shown, const ShownChange& texts,
                       const std::function<void()>& change,
                       const std::function<void(store::Since, const QString&)>& showStored) {
    const auto tell = [&window](const QString& text) {
        window.system().messageBox(text, platform::msgbox::kExclamationOk, window.windowTitle());
    };
    // With nothing chosen the position is -1, which must not reach the record set.
    if (!shown.isChosen()) {
        tell(texts.nothingChosen);
        return false;
    }
    store::Since since = store::Since::AsShown;
    try {
        // The GUI thread paints while the store answers SQLITE_BUSY; the change touches no widget.
        since = platform::forms::runOffGuiThread(
            [&] { return store::changeShown(records, shown, change); });
    } catch (const platform::Error& error) {
        // changeShown passes errors on only after undoing its transaction, hence "nothing was
        // changed".
        tell(
            QStringLiteral("%1, so nothing was changed.\n\n%2").arg(texts.failed, error.message()));
        return false;
    }
    switch (since) {
        case store::Since::AsShown:
            return true;
        case store::Since::StoreBusy:
            tell(changedElsewhereText(since, texts.noun, texts.notDoneBusy));
            return false;
        case store::Since::Deleted:
        case store::Since::Changed:
            // No box is shown here; showStored gets the outcome and the wording that
            // changedElsewhereText takes.
            showStored(since, texts.notDoneStale);
            return false;
    }
    return false;
}

}  // namespace ui
