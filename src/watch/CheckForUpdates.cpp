#include "watch/CheckForUpdates.h"

#include <QDebug>

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"

namespace watch {

namespace {

using platform::Error;
using platform::db::Recordset;
using store::numericValue;
namespace field = store::field;

constexpr int kBeepPairs = 3;
constexpr int kPauseWrites = 50;

// The operator's windows show nothing of a failed pass; the desktop's log gets one line.
void reportFailure(const Error& error) {
    qWarning().noquote() << QStringLiteral("The check pass stopped: %1").arg(error.message());
}

// Fills StoredSize and CurrentSize for links 1 to N; ends on the last link.
qsizetype measure(Recordset& links, CheckState& state, platform::System& system) {
    links.MoveLast();
    const qsizetype n = links.RecordCount();
    links.MoveFirst();
    for (qsizetype i = 1; i <= n; ++i) {
        state.StoredSize(i) = links.field(field::dato);
        try {
            state.CurrentSize(i) = system.fileLength(links.field(field::path));
        } catch (const Error&) {
            // A file that is gone or unreadable waits for a later pass; the others go on.
            state.CurrentSize(i).reset();
        }
        if (i != n) {
            links.MoveNext();
        }
    }
    return n;
}

QString dateTimeOrStored(platform::System& system, const QString& path, const QString& stored) {
    try {
        return system.fileDateTime(path);
    } catch (const Error&) {
        return stored;
    }
}

void logChanges(MainRecordsets& records, CheckState& state, platform::System& system, qsizetype n) {
    Recordset& links = records.Data3;
    Recordset& updates = records.Data4;
    for (qsizetype i = 1; i <= n; ++i) {
        const std::optional<qint64> current = state.CurrentSize(i);
        if (!current || static_cast<double>(*current) == numericValue(state.StoredSize(i))) {
            continue;
        }
        links.setAbsolutePosition(i - 1);
        const QString path = links.field(field::path);
        updates.AddNew();
        updates.setField(field::desc, links.field(field::Desc));
        updates.setField(field::path, path);
        updates.setField(field::dato, links.field(field::dato));
        // When this pass found the change, so that the log shows when the file changed.
        updates.setField(field::tid, dateTimeOrStored(system, path, links.field(field::tid)));
        updates.Update();

        links.Edit();
        links.setField(field::dato, store::numberText(*current));
        links.Update();
        state.UpdatesFound = 2;
    }
}

void raiseFlag(Recordset& flags) {
    flags.Edit();
    flags.setField(field::ny, store::flag::newUpdates);
    flags.Update();
}

void soundAndShow(MainRecordsets& records, CheckState& state, platform::System& system,
                  MainWindowControl& window) {
    if (numericValue(records.Data5.field(field::bou)) == 1) {
        for (int pair = 0; pair < kBeepPairs; ++pair) {
            system.beep();
            system.beep();
            for (int k = 1; k <= kPauseWrites; ++k) {
                state.Text16 = QString::number(k);
            }
            // The beeps are queued, so the writes alone part no pair: the queue is told too.
            system.pauseBeeps();
        }
    }
    if (numericValue(records.Data5.field(field::pou)) == 1) {
        window.setWindowStateNormal();
    }
}

}  // namespace

void CheckForUpdates(MainRecordsets& records, CheckState& state, platform::System& system,
                     MainWindowControl& window) {
    platform::db::Database& db = records.Data3.database();
    // Every pass walks every link twice; the links stay read between passes while the store
    // says nobody changed them.
    records.Data3.setReadAhead(Recordset::kWholeTable);
    bool inTransaction = false;
    bool alert = false;
    bool reported = false;
    try {
        db.beginImmediate();
        inTransaction = true;
        // Now that no other program can write, the links are taken as they stand: a link that
        // another program deleted is not part of the pass, one it appended is.
        records.Data3.Requery();
        const qsizetype n = measure(records.Data3, state, system);
        logChanges(records, state, system, n);
        if (state.UpdatesFound == 2) {
            raiseFlag(records.Data6);
            state.UpdatesFound = 1;
            alert = true;
        }
    } catch (const Error& error) {
        // An empty link table ends the pass at its first move: there was nothing to watch.
        if (!records.Data3.isOpen() || records.Data3.RecordCount() != 0) {
            reportFailure(error);
        }
        reported = true;
        // The pass ends here; what it saved so far is committed below, and a save that failed
        // half-way is dropped, so that no later read takes its text for the stored one.
        for (Recordset* recordset : {&records.Data3, &records.Data4, &records.Data6}) {
            recordset->CancelUpdate();
        }
    }
    if (inTransaction) {
        try {
            db.commit();
        } catch (const Error& error) {
            if (!reported) {
                reportFailure(error);
            }
            // Nothing of this pass reached the disk: the changes are found again next time.
            try {
                db.rollback();
            } catch (const Error&) {
                // The store undid the transaction itself.
            }
            if (alert) {
                state.UpdatesFound = 2;
            }
            return;
        }
    }
    if (!alert) {
        return;
    }
    try {
        soundAndShow(records, state, system, window);
    } catch (const Error& error) {
        reportFailure(error);
        // Without the options there is no alert to give; the flag is saved all the same.
    }
}

}  // namespace watch
