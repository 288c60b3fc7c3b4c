/*
 * Joins the folder watch to the passes. Settled changes go from m_watch to m_queue, which calls
 * runPass(); lookAfter() then tells m_watch which files are in another state than the plan has.
 * poll() compares the store's row ids with the plan, plans again where they differ, and asks for
 * the polled links along with those kept in m_unlogged. The reads of the store for these steps go
 * through offGuiThread(), so events are still handled while they run.
 */
#include "watch/WatchBetweenPasses.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QDebug>
#include <memory>

#include "platform/Error.h"
#include "platform/RunOnThreadPool.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "watch/LinkBlock.h"
#include "watch/WatchPlan.h"
#include "watch/WatchStatus.h"

namespace watch {

namespace {

using platform::db::Database;
namespace field = store::field;

QString linkQuery(const QString& fields, const QString& rest = {}) {
    return QStringLiteral("SELECT %1 FROM %2%3")
        .arg(fields, Database::quoted(store::table::link), rest);
}

// The view points into SQLite's memory and ends with the statement's next step or reset, so
// whoever needs the bytes longer copies them. The braces fix the order: getText() first makes the
// value text, then getBytes() gives that text's length. A NULL column gives an empty view.
QByteArrayView bytesOf(const SQLite::Column& column) {
    return {column.getText(nullptr), column.getBytes()};
}

// The description of a link by its row id; empty when there is no such link any more.
class Descriptions {
public:
    explicit Descriptions(Database& db)
        : m_query(db.prepared(
              linkQuery(Database::quoted(field::Desc), QStringLiteral(" WHERE rowid = ?")))) {}

    QString operator()(qint64 id) const {
        return platform::db::sqliteCall(QStringLiteral("Cannot read a link's description"), [&] {
            m_query->bind(1, static_cast<int64_t>(id));
            QString description;
            if (m_query->executeStep()) {
                description = QString::fromUtf8(bytesOf(m_query->getColumn(0)));
            }
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // next call depends on this.
            m_query->reset();
            return description;
        });
    }

private:
    platform::db::Query m_query;
};

// Every link's row id, path and stored length as the store holds them now, in the table's order.
LinkBlocks readLinks(Database& db) {
    LinkBlocks blocks;
    platform::db::sqliteCall(QStringLiteral("Cannot read the links"), [&] {
        // The order matters beyond this function: WatchPlan::indexOf() searches the ids by halves,
        // and linksMoved() compares them row by row, so both need them ascending.
        const platform::db::Query query = db.prepared(
            linkQuery(QStringLiteral("rowid, %1, %2")
                          .arg(Database::quoted(field::path), Database::quoted(field::dato)),
                      QStringLiteral(" ORDER BY rowid")));
        while (query->executeStep()) {
            if (blocks.empty() || blocks.back()->size() == LinkBlock::kLinks) {
                blocks.push_back(std::make_unique<LinkBlock>());
            }
            blocks.back()->append(query->getColumn(0).getInt64(), bytesOf(query->getColumn(1)),
                                  bytesOf(query->getColumn(2)));
        }
    });
    return blocks;
}

// Reads all links out of the store before planning, because planWatch() walks them twice and must
// meet the same links in the same order both times. Only the descriptions are still queried while
// it plans, one link at a time.
std::unique_ptr<WatchPlan> makePlan(Database& db, const LinkWatch& watch) {
    const LinkBlocks blocks = readLinks(db);
    const LinkWalk walk = [&blocks](const std::function<void(const LinkSeen&)>& visit) {
        for (const std::unique_ptr<LinkBlock>& block : blocks) {
            for (qsizetype i = 0; i < block->size(); ++i) {
                const auto link = static_cast<std::size_t>(i);
                visit({block->ids[link], block->path(i), block->storedValues[link]});
            }
        }
    };
    const Descriptions describe(db);
    return planWatch(watch.events(), watch.plan(), walk, std::cref(describe),
                     [&watch](qint64 id) { return watch.toldMissing(id); });
}

// Whether the links' row ids are other than those the plan watches: another program added or
// deleted links.
bool linksMoved(Database& db, const WatchPlan& plan) {
    return platform::db::sqliteCall(QStringLiteral("Cannot read the links"), [&] {
        const platform::db::Query query =
            db.prepared(linkQuery(QStringLiteral("rowid"), QStringLiteral(" ORDER BY rowid")));
        // Both sides ascend, so the first difference settles it. With 1, 2, 5 in the plan, a store
        // holding 1, 2, 6 differs at the third row; one holding 1, 2 runs out with at = 2, which
        // is not the plan's 3.
        std::size_t at = 0;
        while (query->executeStep()) {
            if (at == plan.ids.size() || plan.ids[at] != query->getColumn(0).getInt64()) {
                return true;
            }
            ++at;
        }
        return at != plan.ids.size();
    });
}

struct Looked {
    LinkHealth::Link link;
    FileState state;
};

// What a look after a pass found.
struct Looks {
    // The links whose file's state is not the plan's: named where it is anything but fine.
    std::vector<Looked> moved;
    // The links whose file's length is still not the stored one: the pass could not log it (the
    // store was held, say), or the file changed again since.
    std::vector<qint64> unlogged;
};

// Checks each link's file against two things: the stored length and the plan's state. The two are
// independent, so one link can end up in both lists, for example a file that was missing in the
// plan and is now back with another length.
Looks lookAt(Database& db, const WatchPlan& plan, const std::vector<qint64>& ids) {
    Looks looks;
    const Descriptions describe(db);
    const platform::db::Query stored = db.prepared(linkQuery(
        QStringLiteral("%1, %2").arg(Database::quoted(field::path), Database::quoted(field::dato)),
        QStringLiteral(" WHERE rowid = ?")));
    for (const qint64 id : ids) {
        // A link that came after the plan has no state to compare with. The next poll finds the
        // row ids changed and plans again.
        const std::optional<quint32> link = plan.indexOf(id);
        if (!link) {
            continue;
        }
        std::optional<QByteArray> path;
        double storedValue = 0;
        platform::db::sqliteCall(QStringLiteral("Cannot read a link"), [&] {
            stored->bind(1, static_cast<int64_t>(id));
            if (stored->executeStep()) {
                // Copied, as the reset below ends the column's memory while the path is still
                // needed for the look at the file.
                path = bytesOf(stored->getColumn(0)).toByteArray();
                storedValue = store::numericValue(bytesOf(stored->getColumn(1)));
            }
            stored->reset();
        });
        // A link deleted since is let go by the next plan.
        if (!path) {
            continue;
        }
        const platform::PathState now = platform::pathState(*path);
        // Only a file has a length to compare; a missing or unreadable one is told through its
        // state alone.
        if (now.kind == platform::PathKind::File &&
            static_cast<double>(now.length) != storedValue) {
            looks.unlogged.push_back(id);
        }
        const FileState state = fileStateOf(now.kind);
        if (state == plan.states[*link]) {
            continue;
        }
        Looked looked{{id, {}, QString::fromUtf8(*path)}, state};
        if (state != FileState::Fine) {
            looked.link.description = describe(id);
        }
        looks.moved.push_back(std::move(looked));
    }
    return looks;
}

}  // namespace

// The members are set up in the order the class declares them, so m_door is already filled when
// m_queue copies it. The queue's callback runs passes on this object, and the queue goes before
// the members declared ahead of it.
WatchBetweenPasses::WatchBetweenPasses(MainRecordsets& records, CheckState& state,
                                       platform::System& system, MainWindowControl& window,
                                       WatchStatus& status, platform::Door door,
                                       std::function<void()> passOverEveryLink, QObject* parent)
    : QObject(parent),
      m_records(records),
      m_state(state),
      m_system(system),
      m_window(window),
      m_status(status),
      m_door(std::move(door)),
      m_passOverEveryLink(std::move(passOverEveryLink)),
      m_watch(status.memory),
      m_queue([this](const std::optional<std::vector<qint64>>& links) { runPass(links); }, m_door) {
    m_watch.setDoor(m_door);
    connect(&m_watch, &LinkWatch::changesSettled, &m_queue, &PassQueue::ask);
    // Told in the middle of the events read; the pass comes once they are all in.
    connect(
        &m_watch, &LinkWatch::everythingMayHaveChanged, this,
        [this] { m_door(this, [this] { m_queue.askAll(); }); }, Qt::QueuedConnection);
    connect(&m_watch, &LinkWatch::pollDue, this, &WatchBetweenPasses::poll);
    connect(&m_watch, &LinkWatch::wentMissing, this, &WatchBetweenPasses::wentMissing);
    connect(&m_watch, &LinkWatch::healthChanged, &m_status, &WatchStatus::healthMoved);
    m_status.watchStarted(m_watch);
}

WatchBetweenPasses::~WatchBetweenPasses() {
    // Told here because m_watch still exists in this body; the members are destroyed only after
    // it.
    m_status.watchStopped(true);
}

void WatchBetweenPasses::setPollInterval(std::chrono::seconds interval) {
    m_watch.setPollInterval(interval);
}

// Returns only when the work is done, so the work may capture the caller's locals by reference.
// Other events are handled during the wait, so member state read before the call may have changed
// after it.
template <typename Work>
auto WatchBetweenPasses::offGuiThread(Work work) -> decltype(work()) {
    return platform::runOnThreadPool([this](QEventLoop& loop) { m_window.execNestedLoop(loop); },
                                     std::move(work));
}

void WatchBetweenPasses::storeUnread(const platform::Error& error) {
    // Sets the flag and tests its old value in one step: the first failure is logged, the ones
    // after it are silent. The flag falls again in plan(), once a plan has been made.
    if (std::exchange(m_unreadTold, true)) {
        return;
    }
    qWarning().noquote() << QStringLiteral(
                                "The watch between passes cannot read the links (%1); it tries "
                                "again at the next pass or poll.")
                                .arg(error.message());
}

// The new plan is built beside the one in use, which makePlan() reads for the files already known
// to be fine, and is handed over on the GUI thread only when complete. If the store cannot be
// read, the old plan stays in use.
void WatchBetweenPasses::plan() {
    std::unique_ptr<WatchPlan> plan;
    try {
        plan = offGuiThread([this] { return makePlan(m_records.Data3.database(), m_watch); });
    } catch (const platform::Error& error) {
        storeUnread(error);
        return;
    }
    m_unreadTold = false;
    m_watch.usePlan(std::move(plan));
}

void WatchBetweenPasses::runPass(const std::optional<std::vector<qint64>>& links) {
    // No list means every link, which is left wholly to the callback; lookAfter() follows only a
    // pass over named links.
    if (!links) {
        m_passOverEveryLink();
        return;
    }
    CheckLinks(m_records, m_state, m_system, m_window, *links);
    lookAfter(*links);
}

void WatchBetweenPasses::lookAfter(const std::vector<qint64>& links) {
    // There is no plan to compare with until the first one has been made.
    const WatchPlan* plan = m_watch.plan();
    if (plan == nullptr) {
        return;
    }
    Looks looks;
    try {
        looks = offGuiThread(
            [this, plan, &links] { return lookAt(m_records.Data3.database(), *plan, links); });
    } catch (const platform::Error& error) {
        storeUnread(error);
        // Looked at again with the next poll.
        m_unlogged.insert(links.begin(), links.end());
        return;
    }
    // m_watch is told here, back on the GUI thread; the work on the pool only collected what it
    // found.
    for (const Looked& looked : looks.moved) {
        m_watch.looked(looked.link, looked.state);
    }
    m_watch.lookedAll();
    // Asked for again at the next poll, not at once: a store held for long is not asked every
    // second.
    m_unlogged.insert(looks.unlogged.begin(), looks.unlogged.end());
}

void WatchBetweenPasses::poll() {
    // linksMoved() dereferences the plan in use, so it runs only where no new plan is wanted
    // anyway.
    bool replan = m_watch.wantsPlan();
    if (!replan) {
        try {
            replan = offGuiThread(
                [this] { return linksMoved(m_records.Data3.database(), *m_watch.plan()); });
        } catch (const platform::Error& error) {
            storeUnread(error);
            // Leaves m_unlogged as it is, so its links are still there for the next poll.
            return;
        }
    }
    if (replan) {
        plan();
    }
    // Read after any planning, so that the links come from the plan then in use.
    QList<qint64> due = m_watch.polledLinks();
    due.append(QList<qint64>(m_unlogged.begin(), m_unlogged.end()));
    // Cleared before ask(), which may run the pass at once: lookAfter() then puts links back into
    // the set, and clearing it afterwards would lose them. A link that is in the list twice is
    // merged by the queue's set.
    m_unlogged.clear();
    m_queue.ask(due);
}

}  // namespace watch
