#include "watch/CheckForUpdates.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QDebug>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/RunOnThreadPool.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/system/FreedMemory.h"
#include "platform/system/System.h"
#include "store/MoreOptions.h"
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

// Whether the link's file was looked at and its length differs from the stored one.
bool lengthChanged(const LinkBlock& block, std::size_t link) {
    const std::optional<platform::FileFacts>& look = block.facts[link];
    return look && static_cast<double>(look->length) != block.storedValues[link];
}

bool anyLengthChanged(const LinkBlocks& blocks) {
    for (const std::unique_ptr<LinkBlock>& block : blocks) {
        for (std::size_t link = 0; link < block->facts.size(); ++link) {
            if (lengthChanged(*block, link)) {
                return true;
            }
        }
    }
    return false;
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
            const bool changed = lengthChanged(*block, link);
            if (!changed && !keeper.isSameLengthRewrite(id, block->path(i), *look)) {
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
            // The file's own date and time of change, as this pass read it from the file.
            const QByteArray tid = system.dateTimeText(look->modified).toUtf8();
            updates.setFieldBytes(field::tid, tid);
            updates.Update();
            const qint64 updateId = db.handle().getLastInsertRowid();

            if (changed) {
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

// Below this many links the store's part of a pass is quick enough for the GUI thread: its read
// of the links takes a millisecond or so, while other threads look at the files.
constexpr qsizetype kLinksOnTheGuiThread = 8000;
// How long the GUI thread waits for the looks: past it (a slow disk, say) the pass goes on away
// from it, with the windows painting.
constexpr int kQuickMs = 20;
// From this many links what a pass read and let go is worth giving back to the system at its
// end, tens of MiB that the pool threads' allocators would keep until the program ends; below,
// the giving back would cost more than it frees.
constexpr qsizetype kLinksWorthGivingBack = 200'000;

// The store's part of a pass, in one write transaction. Its steps run on the GUI thread as far
// as none of them can wait, and the rest away from it: a write lock that another program holds,
// a pass of many links, looks (which the GUI thread only waits for) that take longer than a
// moment, and changes to write and sync.
class StorePart {
public:
    using Only = std::optional<std::span<const qint64>>;

    StorePart(MainRecordsets& records, CheckState& state, platform::System& system, Only only,
              bool soonAfterAnother)
        : m_records(records),
          m_state(state),
          m_system(system),
          m_only(only),
          m_soonAfterAnother(soonAfterAnother),
          m_pendingBefore(state.pending) {}

    // On the GUI thread: false where the rest must go on away from it.
    bool runHere() {
        m_deadline = QDeadlineTimer(kQuickMs);
        return run(true);
    }
    // Away from the GUI thread: the rest, waiting where it must.
    void runAway() { run(false); }

    const Outcome& outcome() const { return m_outcome; }

private:
    Database& db() { return m_records.Data3.database(); }

    // The steps of the pass, from where they stopped; here, false before a step that may wait.
    bool steps(bool here);
    // Takes the store's write lock, here only where no other program holds it now.
    bool begin(bool here);
    // Runs the steps, and ends the transaction once they are done or have failed.
    bool run(bool here);
    void end();

    MainRecordsets& m_records;
    CheckState& m_state;
    platform::System& m_system;
    const Only m_only;
    const bool m_soonAfterAnother;
    const UpdatesAlert m_pendingBefore;
    QDeadlineTimer m_deadline;

    bool m_begun = false;
    bool m_quickHere = false;
    bool m_many = false;
    LinkBlocks m_blocks;
    std::optional<LinkReader> m_reader;
    std::optional<MeasureFiles> m_looks;  // ends before the blocks it looks at
    bool m_read = false;
    std::optional<store::MoreOptionValues> m_options;

    bool m_alert = false;
    bool m_reported = false;
    QString m_damage;
    Outcome m_outcome;
};

bool StorePart::begin(bool here) {
    if (here) {
        const platform::db::NoWaitForStore atOnce(db());
        try {
            db().beginImmediate();
        } catch (const Error& error) {
            if (platform::db::isBusy(error)) {
                return false;
            }
            throw;
        }
    } else {
        // Another program that holds the store keeps this waiting, and the windows painting.
        db().beginImmediate();
    }
    m_begun = true;
    // Now that no other program can write, the links are taken as they stand: a link that
    // another program deleted is not part of the pass, one it appended is.
    const qsizetype count = m_only ? static_cast<qsizetype>(m_only->size()) : linkCount(db());
    m_quickHere = count < kLinksOnTheGuiThread;
    m_many = count >= kLinksWorthGivingBack;
    // The GUI thread never looks at a file itself: one on a slow disk could keep it.
    m_looks.emplace(m_system, MeasureFiles::threadsFor(count, m_soonAfterAnother),
                    here ? MeasureFiles::Caller::OnlyWaits : MeasureFiles::Caller::Looks);
    if (m_only) {
        m_reader.emplace(db(), *m_only);
    } else {
        m_reader.emplace(db());
    }
    return true;
}

bool StorePart::steps(bool here) {
    if (!m_begun && !begin(here)) {
        return false;
    }
    if (here && !m_quickHere) {
        return false;
    }
    if (!here) {
        m_looks->callerMayLook();
    }
    const QDeadlineTimer deadline = here ? m_deadline : QDeadlineTimer(QDeadlineTimer::Forever);
    while (!m_read) {
        if (here && deadline.hasExpired()) {
            return false;
        }
        if (!m_reader->next(m_blocks)) {
            m_read = true;
            break;
        }
        m_looks->add(*m_blocks.back());
    }
    if (!m_looks->finish(deadline)) {
        return false;
    }
    // With no link there is nothing to watch, and the pass changes nothing.
    if (m_blocks.empty()) {
        return true;
    }
    if (!m_options) {
        m_options = store::readMoreOptions(db());
    }
    if (here && (ChangeKeeper::keepsAnything(*m_options) || anyLengthChanged(m_blocks))) {
        return false;
    }
    ChangeKeeper keeper(db(), !m_only, *m_options, m_state.keptUpkeep);
    logChanges(m_records, m_blocks, m_state, m_system, keeper);
    if (m_state.UpdatesFound == 2) {
        raiseFlag(m_records.Data6);
        m_state.UpdatesFound = 1;
        m_alert = true;
    }
    return true;
}

bool StorePart::run(bool here) {
    try {
        if (!steps(here)) {
            return false;
        }
    } catch (const Error& error) {
        reportFailure(error);
        m_reported = true;
        if (isDamage(error)) {
            m_damage = error.message();
        }
        // The pass ends here; what it saved so far is committed below, and a save that failed
        // half-way is dropped, so that no later read takes its text for the stored one.
        for (Recordset* recordset : {&m_records.Data4, &m_records.Data6}) {
            recordset->CancelUpdate();
        }
    } catch (...) {
        // Anything else (memory running out, say) goes to the caller, but leaves the store
        // free: a transaction left open would stop every later pass.
        if (m_begun) {
            try {
                db().rollback();
            } catch (const Error&) {
                // The store undid the transaction itself.
            }
        }
        throw;
    }
    end();
    // Nothing of the links is kept between passes; what a thread read is let go by it.
    m_looks.reset();
    m_reader.reset();
    m_blocks.clear();
    if (m_many) {
        platform::giveBackFreedMemory();
    }
    return true;
}

void StorePart::end() {
    m_outcome = {false, m_damage};
    if (!m_begun) {
        return;
    }
    try {
        db().commit();
    } catch (const Error& error) {
        if (!m_reported) {
            reportFailure(error);
        }
        // Nothing of this pass reached the disk: the changes are found again next time.
        try {
            db().rollback();
        } catch (const Error&) {
            // The store undid the transaction itself.
        }
        if (m_alert) {
            m_state.UpdatesFound = 2;
        }
        m_state.pending = m_pendingBefore;
        m_outcome.damage = isDamage(error) ? error.message() : m_damage;
        return;
    }
    m_outcome.alert = m_alert;
}

// One pass over the links given, or over every link.
void runPass(MainRecordsets& records, CheckState& state, platform::System& system,
             MainWindowControl& window, const StorePart::Only& only) {
    if (state.passRunning) {
        return;
    }
    state.passRunning = true;
    const int keptMs = QThreadPool::globalInstance()->expiryTimeout();
    const bool soonAfterAnother =
        state.lastPassEnded.isValid() && (keptMs < 0 || !state.lastPassEnded.hasExpired(keptMs));
    const auto ended = qScopeGuard([&] {
        state.passRunning = false;
        state.lastPassEnded.start();
    });
    StorePart part(records, state, system, only, soonAfterAnother);
    if (!part.runHere()) {
        platform::runOnThreadPool([&window](QEventLoop& loop) { window.execNestedLoop(loop); },
                                  [&part] { part.runAway(); });
    }
    const Outcome outcome = part.outcome();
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
