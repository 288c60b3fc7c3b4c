#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

#include "store/KeptText.h"
#include "watch/ChangeKeeper.h"

class QEventLoop;

namespace platform {
class System;
namespace db {
class Recordset;
}
}  // namespace platform

namespace watch {

// The main window's record sets, each on its table and standing on its first record. The pass
// reads the links in Data3's store and refreshes them by row id itself; it logs through Data4.
struct MainRecordsets {
    platform::db::Recordset& Data3;  // link
    platform::db::Recordset& Data4;  // updates
    platform::db::Recordset& Data5;  // ops
    platform::db::Recordset& Data6;  // temp
};

// The updates an alert is raised for: those logged since the alert before, by the first few (as
// many as the notification names) and their count.
struct UpdatesAlert {
    static constexpr qsizetype kNamed = 3;
    struct Update {
        QString description;
        // What it kept of its file's text, where the options ask for it: the first line alone.
        std::optional<store::KeptText> kept;
    };

    bool isFull() const { return static_cast<qsizetype>(first.size()) >= kNamed; }
    // Keeps the update while fewer than kNamed are kept; counts it in any case.
    void add(Update update) {
        if (!isFull()) {
            first.push_back(std::move(update));
        }
        ++count;
    }

    std::vector<Update> first;  // in the order logged
    qsizetype count = 0;
};

// What a pass needs of the main window itself.
class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;
    // A minimised window comes back; a hidden one stays hidden.
    virtual void setWindowStateNormal() = 0;
    // Runs the loop until it is quit, which the pass does once its work off the GUI thread is
    // done: a nested event loop that paints and lets nothing else of the program run.
    virtual void execNestedLoop(QEventLoop& loop) = 0;
    // The store itself is damaged, so no pass can do its work until it is mended: the
    // operator is told, once.
    virtual void storeIsDamaged(const QString& reason) = 0;
    // An alert was raised for the updates logged since the one before; called after the beeps
    // and the restore the options ask for.
    virtual void updatesAlerted(const UpdatesAlert& alert) { Q_UNUSED(alert); }
};

// The main window's state that the pass keeps between runs: nothing of the links, which each
// pass reads afresh (row id, path and stored length) and the rest of a changed one as it logs it.
struct CheckState {
    // 2 once a change has been logged, until an alert has been raised for it.
    int UpdatesFound = 1;
    // The updates logged and saved since the last alert.
    UpdatesAlert pending;
    // The scratch text the pause between beep pairs writes to.
    QString Text16;
    // True while a pass runs: one asked for inside it does nothing, as the running one
    // measures every file anyway.
    bool passRunning = false;
    // When the last pass ended. A pass soon after another, within the time Qt's pool keeps a
    // thread that is done, wakes the threads its work pays for, as the next one will find them
    // again; after a longer quiet each thread must start anew, and a pass takes fewer.
    QElapsedTimer lastPassEnded;
    // Whether the operator has been told that the store is damaged.
    bool damageTold = false;
    // Where the tables of the program's own stood at the end of the last pass.
    KeptUpkeep keptUpkeep;
};

// Measures every linked file, logs each whose length changed, refreshes its stored length and
// alerts the operator. One write transaction, begun before the first read: a second program on
// the store never interleaves with it, the pass compares against the links as they stand once it
// holds the store, and what it saved stays saved when a failure ends it early. Shows nothing,
// returns nothing; a failure simply ends the pass.
//
// A pass of few links runs on the calling thread while no step of it can wait: the write lock
// free at once, the looks at the files quick, nothing to write. From the first step that may
// wait on, the store's work goes on on a thread of Qt's pool while the calling thread keeps the
// windows painting, in the same transaction. The files are measured as each block of links is
// read, on more threads where the work pays for them. The record sets are used by one thread at
// a time, and their notifications must touch no window. The alert runs on the calling thread.
void CheckForUpdates(MainRecordsets& records, CheckState& state, platform::System& system,
                     MainWindowControl& window);

// The same pass over the links of the row ids given only, by every rule of the whole one: an id
// that names no link (any more) is passed over.
void CheckLinks(MainRecordsets& records, CheckState& state, platform::System& system,
                MainWindowControl& window, std::span<const qint64> rowIds);

}  // namespace watch
