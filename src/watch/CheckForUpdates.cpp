#include "watch/CheckForUpdates.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDebug>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/RunOnThreadPool.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "watch/ChangeKeeper.h"
#include "watch/LinkBlock.h"
#include "watch/MeasureFiles.h"

namespace watch {

namespace {

using platform::Error;
using platform::db::Database;
using platform::db::Query;
using platform::db::Recordset;
using store::numericValue;
namespace field = store::field;

constexpr int kBeepPairs = 3;
constexpr int kPauseWrites = 50;

// The operator's windows show nothing of a failed pass; the desktop's log gets one line.
void reportFailure(const Error& error) {
    qWarning().noquote() << QStringLiteral("The check pass stopped: %1").arg(error.message());
}

bool isDamage(const Error& error) {
    const int code = error.sqliteCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// What the store's part of a pass ends with.
struct Outcome {
    bool alert = false;
    // The store's own damage, where that is what stopped the pass.
    QString damage;
};

// How many links there are, as SQLite knows it from the table's last row id: the highest it has
// given, a quick bound on the count that serves to choose the threads.
qsizetype linkCount(Database& db) {
    return platform::db::sqliteCall(QStringLiteral("Cannot read the links"), [&db] {
        const Query last = db.prepared(
            QStringLiteral("SELECT max(rowid) FROM %1").arg(Database::quoted(store::table::link)));
        last->executeStep();
        return static_cast<qsizetype>(last->getColumn(0).getInt64());
    });
}

// Reads the links of the pass (every link, or those of the row ids given) and measures their
// files, each block of links as soon as it is read, into `blocks`.
void measure(MainRecordsets& records, const std::optional<std::span<const qint64>>& only,
             platform::System& system, LinkBlocks& blocks) {
    Database& db = records.Data3.database();
    const qsizetype count = only ? static_cast<qsizetype>(only->size()) : linkCount(db);
    MeasureFiles looks(system, MeasureFiles::threadsFor(count));
    const auto add = [&looks](LinkBlock& block) { looks.add(block); };
    if (only) {
        readLinks(db, *only, blocks, add);
    } else {
        readEveryLink(db, blocks, add);
    }
    looks.finish();
}

// The length stored before a change, as the kept text reads it: a whole number of bytes, none
// below 0.
qint64 lengthBefore(double stored) {
    constexpr double kLongest = 9.0e18;
    return stored > 0 ? static_cast<qint64>(std::min(stored, kLongest)) : 0;
}

// What the notification shows of an update's text: its first line, with what it is.
std::optional<store::KeptText> firstLineOf(std::optional<store::KeptText> kept) {
    constexpr qsizetype kLongest = 512;
    if (kept) {
        const qsizetype end = kept->text.indexOf('\n');
        kept->text.truncate(std::min(end < 0 ? kept->text.size() : end, kLongest));
    }
    return kept;
}

// Logs each link whose file's length differs from its stored one, in the table's order, and
// refreshes its stored length by its row id; with the options of the program's own, a file
// rewritten at the same length too, and what each change added. The rest of a changed link is
// read as it is logged.
void logChanges(MainRecordsets& records, const LinkBlocks& blocks, CheckState& state,
                platform::System& system, ChangeKeeper& keeper) {
    Recordset& updates = records.Data4;
    Database& db = records.Data3.database();
    // Prepared at the first change: a pass that finds none needs neither.
    std::optional<Query> description;
    std::optional<Query> refresh;
    for (const std::unique_ptr<LinkBlock>& block : blocks) {
        for (qsizetype i = 0; i < block->size(); ++i) {
            const auto link = static_cast<std::size_t>(i);
            const std::optional<platform::FileFacts>& look = block->facts[link];
            // A file that is gone or unreadable waits for a later pass; the others go on.
            if (!look) {
                continue;
            }
            const auto id = static_cast<int64_t>(block->ids[link]);
            const bool lengthChanged =
                static_cast<double>(look->length) != block->storedValues[link];
            if (!lengthChanged && !keeper.isSameLengthRewrite(id, block->path(i), *look)) {
                keeper.notLogged(id, block->path(i), *look);
                continue;
            }
            if (!description) {
                description.emplace(db.statement(
                    QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                        .arg(Database::quoted(field::Desc), Database::quoted(store::table::link))));
                refresh.emplace(db.statement(
                    QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                        .arg(Database::quoted(store::table::link), Database::quoted(field::dato))));
            }
            QString named;  // the description, where the alert names it
            const bool logged =
                platform::db::sqliteCall(QStringLiteral("Cannot read a changed link"), [&] {
                    (*description)->bind(1, id);
                    if (!(*description)->executeStep()) {
                        (*description)->reset();
                        return false;
                    }
                    // The stored bytes, which the update keeps even where they are no UTF-8.
                    const SQLite::Column text = (*description)->getColumn(0);
                    const QByteArrayView bytes(text.getText(nullptr), text.getBytes());
                    updates.AddNew();
                    updates.setFieldBytes(field::desc, bytes);
                    if (!state.pending.isFull()) {
                        named = QString::fromUtf8(bytes);
                    }
                    (*description)->reset();
                    return true;
                });
            if (!logged) {
                continue;
            }
            updates.setFieldBytes(field::path, block->path(i));
            updates.setFieldBytes(field::dato, block->storedSize(i));
            // When this pass found the change, so that the log shows when the file changed.
            const QByteArray tid = system.dateTimeText(look->modified).toUtf8();
            updates.setFieldBytes(field::tid, tid);
            updates.Update();
            const qint64 updateId = db.handle().getLastInsertRowid();

            if (lengthChanged) {
                platform::db::sqliteCall(QStringLiteral("Cannot refresh a link's length"), [&] {
                    (*refresh)->bind(1, std::to_string(look->length));
                    (*refresh)->bind(2, id);
                    (*refresh)->exec();
                    (*refresh)->reset();
                });
            }
            std::optional<store::KeptText> kept = keeper.updateLogged(
                id, block->path(i), *look, lengthBefore(block->storedValues[link]), updateId,
                {block->path(i), block->storedSize(i), tid});
            state.pending.add(
                {named, state.pending.isFull() ? std::nullopt : firstLineOf(std::move(kept))});
            state.UpdatesFound = 2;
        }
    }
    keeper.finish();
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
Outcome logAndRefresh(MainRecordsets& records, CheckState& state, platform::System& system,
                      const std::optional<std::span<const qint64>>& only) {
    Database& db = records.Data3.database();
    bool inTransaction = false;
    bool alert = false;
    bool reported = false;
    QString damage;
    const UpdatesAlert pendingBefore = state.pending;
    try {
        // Another program that holds the store keeps this waiting, and the windows painting.
        db.beginImmediate();
        inTransaction = true;
        // Now that no other program can write, the links are taken as they stand: a link that
        // another program deleted is not part of the pass, one it appended is.
        LinkBlocks blocks;
        measure(records, only, system, blocks);
        // With no link there is nothing to watch, and the pass changes nothing.
        if (!blocks.empty()) {
            ChangeKeeper keeper(db, !only, state.keptUpkeep);
            logChanges(records, blocks, state, system, keeper);
            if (state.UpdatesFound == 2) {
                raiseFlag(records.Data6);
                state.UpdatesFound = 1;
                alert = true;
            }
        }
    } catch (const Error& error) {
        reportFailure(error);
        reported = true;
        if (isDamage(error)) {
            damage = error.message();
        }
        // The pass ends here; what it saved so far is committed below, and a save that failed
        // half-way is dropped, so that no later read takes its text for the stored one.
        for (Recordset* recordset : {&records.Data4, &records.Data6}) {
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
            state.pending = pendingBefore;
            return {false, isDamage(error) ? error.message() : damage};
        }
    }
    return {alert, damage};
}

// One pass over the links given, or over every link.
void runPass(MainRecordsets& records, CheckState& state, platform::System& system,
             MainWindowControl& window, const std::optional<std::span<const qint64>>& only) {
    if (state.passRunning) {
        return;
    }
    state.passRunning = true;
    const auto ended = qScopeGuard([&] { state.passRunning = false; });
    const Outcome outcome =
        platform::runOnThreadPool([&window](QEventLoop& loop) { window.execNestedLoop(loop); },
                                  [&] { return logAndRefresh(records, state, system, only); });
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
    window.updatesAlerted(std::exchange(state.pending, {}));
}

}  // namespace

void CheckForUpdates(MainRecordsets& records, CheckState& state, platform::System& system,
                     MainWindowControl& window) {
    runPass(records, state, system, window, std::nullopt);
}

void CheckLinks(MainRecordsets& records, CheckState& state, platform::System& system,
                MainWindowControl& window, std::span<const qint64> rowIds) {
    runPass(records, state, system, window, rowIds);
}

}  // namespace watch
