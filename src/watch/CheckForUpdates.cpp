#include "watch/CheckForUpdates.h"

#include <sqlite3.h>

#include <QDebug>
#include <QScopeGuard>
#include <QThreadPool>
#include <chrono>
#include <future>
#include <vector>

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "watch/MeasureFiles.h"

namespace watch {

namespace {

using platform::Error;
using platform::db::Recordset;
using store::numericValue;
namespace field = store::field;

constexpr int kBeepPairs = 3;
constexpr int kPauseWrites = 50;
// How long the windows may go without a repaint while a pass works.
constexpr std::chrono::milliseconds kRepaintEvery{8};

// The operator's windows show nothing of a failed pass; the desktop's log gets one line.
void reportFailure(const Error& error) {
    qWarning().noquote() << QStringLiteral("The check pass stopped: %1").arg(error.message());
}

bool isDamage(const Error& error) {
    const int code = error.sqliteCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Whether the links are there but none: the one failure of a pass that is none.
bool nothingToWatch(Recordset& links) {
    try {
        return links.isOpen() && links.RecordCount() == 0;
    } catch (const Error&) {
        return false;  // the links cannot even be counted
    }
}

// What the store's part of a pass ends with.
struct Outcome {
    bool alert = false;
    // The store's own damage, where that is what stopped the pass.
    QString damage;
};

// Fills StoredSize and CurrentSize for links 1 to N; ends on the last link. Returns each
// link's last change, from the same look at the file as its length.
std::vector<qint64> measure(Recordset& links, CheckState& state, platform::System& system) {
    links.MoveLast();
    const qsizetype n = links.RecordCount();
    links.MoveFirst();
    // The files are looked at while the walk goes on.
    MeasureFiles looks(system, static_cast<std::size_t>(n));
    state.StoredSize.reserve(n);
    state.CurrentSize.reserve(n);
    for (qsizetype i = 1; i <= n; ++i) {
        state.StoredSize(i) = links.field(field::dato);
        // The path goes on as the store keeps its bytes, which name the file even where they
        // are no UTF-8.
        if (const std::optional<QByteArrayView> path = links.fieldBytes(field::path)) {
            looks.add(*path);
        } else {
            looks.add(links.field(field::path));
        }
        if (i != n) {
            links.MoveNext();
        }
    }
    const std::vector<std::optional<platform::FileFacts>> facts = looks.facts();
    std::vector<qint64> modified(facts.size());
    for (qsizetype i = 1; i <= n; ++i) {
        const std::optional<platform::FileFacts>& look = facts[static_cast<std::size_t>(i - 1)];
        // A file that is gone or unreadable waits for a later pass; the others go on.
        state.CurrentSize(i) = look ? std::optional(look->length) : std::nullopt;
        modified[static_cast<std::size_t>(i - 1)] = look ? look->modified : 0;
    }
    return modified;
}

void logChanges(MainRecordsets& records, CheckState& state, platform::System& system,
                const std::vector<qint64>& modified) {
    Recordset& links = records.Data3;
    Recordset& updates = records.Data4;
    const auto n = static_cast<qsizetype>(modified.size());
    for (qsizetype i = 1; i <= n; ++i) {
        const std::optional<qint64> current = state.CurrentSize(i);
        if (!current || static_cast<double>(*current) == numericValue(state.StoredSize(i))) {
            continue;
        }
        links.setAbsolutePosition(i - 1);
        updates.AddNew();
        updates.setField(field::desc, links.field(field::Desc));
        // The stored bytes, which name the file even where they are no UTF-8.
        updates.setFieldBytes(field::path, *links.fieldBytes(field::path));
        updates.setField(field::dato, links.field(field::dato));
        // When this pass found the change, so that the log shows when the file changed.
        updates.setField(field::tid,
                         system.dateTimeText(modified[static_cast<std::size_t>(i - 1)]));
        updates.Update();

        state.loggedSinceAlert.append(links.field(field::Desc));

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

// The store's part of a pass, in one write transaction.
Outcome logAndRefresh(MainRecordsets& records, CheckState& state, platform::System& system) {
    platform::db::Database& db = records.Data3.database();
    bool inTransaction = false;
    bool alert = false;
    bool reported = false;
    QString damage;
    const qsizetype loggedBefore = state.loggedSinceAlert.size();
    try {
        // Another program that holds the store keeps this waiting, and the windows painting.
        db.beginImmediate();
        inTransaction = true;
        // Now that no other program can write, the links are taken as they stand: a link that
        // another program deleted is not part of the pass, one it appended is.
        records.Data3.Requery();
        logChanges(records, state, system, measure(records.Data3, state, system));
        if (state.UpdatesFound == 2) {
            raiseFlag(records.Data6);
            state.UpdatesFound = 1;
            alert = true;
        }
    } catch (const Error& error) {
        // An empty link table ends the pass at its first move: there was nothing to watch.
        if (!nothingToWatch(records.Data3)) {
            reportFailure(error);
        }
        reported = true;
        if (isDamage(error)) {
            damage = error.message();
        }
        // The pass ends here; what it saved so far is committed below, and a save that failed
        // half-way is dropped, so that no later read takes its text for the stored one.
        for (Recordset* recordset : {&records.Data3, &records.Data4, &records.Data6}) {
            recordset->CancelUpdate();
        }
    } catch (...) {
        // Anything else (memory running out, say) goes to the caller, but leaves the store
        // free: a transaction left open would stop every later pass.
        if (inTransaction) {
            try {
                db.rollback();
            } catch (const Error&) {
                // The store undid the transaction itself.
            }
        }
        throw;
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
            state.loggedSinceAlert.resize(loggedBefore);
            return {false, isDamage(error) ? error.message() : damage};
        }
    }
    return {alert, damage};
}

// The thread the store's part of every pass runs on, kept from one pass to the next.
class StoreThread : public QThreadPool {
public:
    StoreThread() { setMaxThreadCount(1); }
};

// Runs the work on the store's thread and keeps the windows painting until it is done; what
// it throws is thrown here. Once the work is under way, this thread first takes the step
// given, which readies what the work needs later.
template <typename Work, typename Step>
auto awayFromTheWindows(MainWindowControl& window, Work work, Step meanwhile) {
    static StoreThread storeThread;
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto done = task.get_future();
    storeThread.start([&task] { task(); });
    // The work lives on this stack: it has ended before anything here unwinds.
    const auto ended = qScopeGuard([&] {
        if (done.valid()) {
            done.wait();
        }
    });
    meanwhile();
    while (done.wait_for(kRepaintEvery) != std::future_status::ready) {
        window.keepPainting();
    }
    return done.get();
}

}  // namespace

void CheckForUpdates(MainRecordsets& records, CheckState& state, platform::System& system,
                     MainWindowControl& window) {
    if (state.passRunning) {
        return;
    }
    state.passRunning = true;
    const auto ended = qScopeGuard([&] { state.passRunning = false; });
    // Every pass walks every link twice; the links stay read between passes while the store
    // says nobody changed them.
    records.Data3.setReadAhead(Recordset::kWholeTable);
    // The helpers that look at the files wake while the store's part of the pass begins.
    const Outcome outcome = awayFromTheWindows(
        window, [&] { return logAndRefresh(records, state, system); }, &MeasureFiles::standBy);
    if (!outcome.damage.isEmpty() && !state.damageTold) {
        state.damageTold = true;
        window.storeIsDamaged(outcome.damage);
    }
    if (!outcome.alert) {
        return;
    }
    try {
        soundAndShow(records, state, system, window);
    } catch (const Error& error) {
        reportFailure(error);
        // Without the options there is no alert to give; the flag is saved all the same.
    }
    window.updatesAlerted(std::exchange(state.loggedSinceAlert, {}));
}

}  // namespace watch
