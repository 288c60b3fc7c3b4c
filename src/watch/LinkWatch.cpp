/*
 * Turns folder events into settled changes of links, and keeps the plan in use up to date as
 * folders go and come back. An event is matched to links through the plan, each link's id waits in
 * the settle times, and one timer announces those that are due; a second timer asks for polls. The
 * timers' steps pass through the door when one is set. Links are indexes within one plan but ids
 * outside it, so whatever outlives a plan is kept by id. Looks are reported one by one and then
 * closed with one call, which sends the collected messages.
 */
#include "watch/LinkWatch.h"

#include <QDebug>
#include <algorithm>

namespace watch {

namespace {

void removeSample(LinkHealth::Group& group, qint64 id) {
    group.first.removeIf([id](const LinkHealth::Link& link) { return link.id == id; });
}

// The links of a folder, by the plan's order of its names.
template <typename Visit>
void forEachInFolder(const WatchPlan& plan, quint32 folder, Visit visit) {
    // The names must be sorted by folder for this search. With folders 0, 0, 2, 2, 3 and folder 2
    // wanted, it starts at the third entry and stops at the 3.
    const auto lower = std::lower_bound(
        plan.byName.begin(), plan.byName.end(), folder,
        [](const WatchPlan::Named& named, quint32 wanted) { return named.folder < wanted; });
    for (auto at = lower; at != plan.byName.end() && at->folder == folder; ++at) {
        visit(at->link);
    }
}

constexpr qsizetype kMissingLines = LinkHealth::kShown;

}  // namespace

LinkWatch::LinkWatch(WatchMemory& memory, QObject* parent) : QObject(parent), m_memory(memory) {
    m_clock.start();
    // Single shot, because each start is for the one next due time and settling starts it again if
    // more is waiting.
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this,
            [this] { enter(m_settleWaiting, &LinkWatch::settle); });
    connect(&m_pollTimer, &QTimer::timeout, this,
            [this] { enter(m_pollWaiting, &LinkWatch::poll); });
    m_events.onEvent = [this](int watch, quint32 what, QByteArrayView name) {
        onEvent(watch, what, name);
    };
    // The poll also plans the watch where no plan could be made yet.
    m_pollTimer.start(m_pollInterval);
    m_events.onOverflow = [this] {
        // Stays set until a new plan is taken into use, so that one is wanted all the while.
        m_lost = true;
        emit everythingMayHaveChanged();
    };
}

LinkWatch::~LinkWatch() = default;

void LinkWatch::setDoor(platform::Door door) {
    // Copied here first, since the next line moves the door away.
    m_events.door = door;
    m_door = std::move(door);
}

void LinkWatch::enter(bool& waiting, void (LinkWatch::*steps)()) {
    if (!m_door) {
        (this->*steps)();
        return;
    }
    // A timer that comes again while its steps wait is taken in by them.
    if (std::exchange(waiting, true)) {
        return;
    }
    m_door(this, [this, &waiting, steps] {
        // Cleared before the steps run, so that a timer firing from then on queues them anew
        // instead of being swallowed.
        waiting = false;
        (this->*steps)();
    });
}

void LinkWatch::usePlan(std::unique_ptr<WatchPlan> plan) {
    if (m_plan) {
        // A watch may serve folders in the old plan and the new one alike, so the numbers the new
        // plan uses, for watching or for waiting, are gathered before any old one is removed.
        QSet<int> kept;
        for (const auto* watches : {&plan->foldersOfWatch, &plan->waitingOn}) {
            for (auto at = watches->cbegin(); at != watches->cend(); ++at) {
                kept.insert(at.key());
            }
        }
        for (const auto* watches : {&m_plan->foldersOfWatch, &m_plan->waitingOn}) {
            for (auto at = watches->cbegin(); at != watches->cend(); ++at) {
                if (!kept.contains(at.key())) {
                    m_events.remove(at.key());
                }
            }
        }
    }
    m_plan = std::move(plan);
    m_lost = false;
    // Has to come before the changed ids are touched further down, or their waits would be cleared
    // as well.
    m_settle.clear();
    // Told links that are no longer links, or no longer missing, are forgotten.
    for (auto at = m_memory.missingTold.begin(); at != m_memory.missingTold.end();) {
        const std::optional<quint32> link = m_plan->indexOf(*at);
        if (!link || m_plan->states[*link] != FileState::Missing) {
            at = m_memory.missingTold.erase(at);
        } else {
            ++at;
        }
    }
    // The insert succeeds only for an id not told before, so a link still missing from an earlier
    // plan is not told again. If 7 are new and the plan names 5 of them, 5 are appended and 2
    // counted.
    for (quint32 link = 0; link < m_plan->ids.size(); ++link) {
        if (m_plan->states[link] == FileState::Missing &&
            m_memory.missingTold.insert(m_plan->ids[link]).second) {
            // The plan names the first few; the rest are counted.
            const QList<LinkHealth::Link>& named = m_plan->missingToTell;
            const auto at =
                std::find_if(named.begin(), named.end(),
                             [&](const LinkHealth::Link& l) { return l.id == m_plan->ids[link]; });
            if (at != named.end()) {
                m_newlyMissing.append(*at);
            } else {
                ++m_newlyMissingUnnamed;
            }
        }
    }
    m_plan->missingToTell.clear();
    // Ids are looked up in the new plan; one that it does not hold is passed over.
    for (const qint64 id : m_plan->changedMeanwhile) {
        if (const std::optional<quint32> link = m_plan->indexOf(id)) {
            touch(*link);
        }
    }
    m_plan->changedMeanwhile.clear();
    m_plan->changedMeanwhile.shrink_to_fit();
    tellRefusals();
    tellMissing();
    emit healthChanged();
}

void LinkWatch::setPollInterval(std::chrono::seconds interval) {
    // An interval of zero or less becomes one second, and starting the timer again counts the
    // whole interval from now.
    m_pollInterval = std::max(interval, std::chrono::seconds(1));
    m_pollTimer.start(m_pollInterval);
}

void LinkWatch::onEvent(int watch, quint32 what, QByteArrayView name) {
    if (!m_plan) {
        return;
    }
    if ((what & platform::folderevent::kFolderGone) != 0 && name.isEmpty()) {
        // The folder was deleted, moved away or unmounted: its links are looked at (they are
        // missing now, as a rule), and the folder is watched again where it comes back.
        std::vector<quint32> gone;
        // The folders are copied out before the entries are removed, as rewatching below writes to
        // the same tables.
        for (const auto* watches : {&m_plan->foldersOfWatch, &m_plan->waitingOn}) {
            if (const auto at = watches->constFind(watch); at != watches->cend()) {
                gone.insert(gone.end(), at->begin(), at->end());
            }
        }
        m_plan->foldersOfWatch.remove(watch);
        m_plan->waitingOn.remove(watch);
        m_events.remove(watch);
        for (const quint32 folder : gone) {
            // Only links of folders this watch served directly are touched; folders that merely
            // waited on it just look for a new place to watch. The comparison must precede the
            // rewatching, which can give the folder another watch.
            if (m_plan->folders[folder].watch == watch) {
                touchFolder(folder);
            }
            rewatch(folder);
        }
        emit healthChanged();
        return;
    }
    m_plan->forEachNamed(watch, name, [this](quint32 link) { touch(link); });
    if ((what & platform::folderevent::kCame) != 0) {
        if (const auto waiting = m_plan->waitingOn.constFind(watch);
            waiting != m_plan->waitingOn.cend()) {
            // Collected first, because unregistering and registering change the very list being
            // walked.
            std::vector<quint32> back;
            for (const quint32 folder : *waiting) {
                if (m_plan->folders[folder].waitName == name) {
                    back.push_back(folder);
                }
            }
            for (const quint32 folder : back) {
                // Entries are found by the folder's present watch numbers, so they must go before
                // rewatching replaces those.
                unregister(folder);
                rewatch(folder);
                // Its files may have come with it, before its watch did.
                touchFolder(folder);
            }
            // The watch stays while other folders wait on it or are watched by it.
            dropUnusedWatch(watch);
            if (!back.empty()) {
                emit healthChanged();
            }
        }
    }
}

void LinkWatch::touch(quint32 link) {
    m_settle.touch(m_plan->ids[link], m_clock.elapsed());
    // A running timer is left alone even if this touch moved the due time: when it fires too
    // early, nothing is taken and it is armed again.
    if (!m_settleTimer.isActive()) {
        armSettle();
    }
}

void LinkWatch::touchFolder(quint32 folder) {
    forEachInFolder(*m_plan, folder, [this](quint32 link) { touch(link); });
}

// The folder must be in neither table when this is called, or it would be listed twice. Both
// callers see to that, one by removing the whole entry of the watch, the other by unregistering.
void LinkWatch::rewatch(quint32 folder) {
    WatchedFolder& watched = m_plan->folders[folder];
    watchFolder(m_events, watched);
    register_(folder);
    if (watched.way != WatchWay::AtOnce) {
        tellRefusals();
    }
}

void LinkWatch::register_(quint32 folder) {
    const WatchedFolder& watched = m_plan->folders[folder];
    // A folder goes into one table at most; with neither number set it is in none, and no event
    // can reach it.
    if (watched.watch >= 0) {
        m_plan->foldersOfWatch[watched.watch].push_back(folder);
    } else if (watched.waitWatch >= 0) {
        m_plan->waitingOn[watched.waitWatch].push_back(folder);
    }
}

void LinkWatch::unregister(quint32 folder) {
    const WatchedFolder& watched = m_plan->folders[folder];
    const auto drop = [folder](QHash<int, std::vector<quint32>>& watches, int watch) {
        const auto at = watches.find(watch);
        if (at == watches.end()) {
            return;
        }
        std::erase(*at, folder);
        // Empty lists are removed, since a watch counts as used while its key is present, and the
        // number of keys is reported as the number of watched folders.
        if (at->empty()) {
            watches.erase(at);
        }
    };
    drop(m_plan->foldersOfWatch, watched.watch);
    drop(m_plan->waitingOn, watched.waitWatch);
}

void LinkWatch::dropUnusedWatch(int watch) {
    if (!m_plan->foldersOfWatch.contains(watch) && !m_plan->waitingOn.contains(watch)) {
        m_events.remove(watch);
    }
}

void LinkWatch::armSettle() {
    if (const std::optional<qint64> due = m_settle.nextDue()) {
        // With a due time of 5200 and the clock at 5000 the timer runs 200 ms; a time already past
        // gives 0 rather than a negative wait.
        m_settleTimer.start(static_cast<int>(std::max<qint64>(0, *due - m_clock.elapsed())));
    }
}

void LinkWatch::settle() {
    const std::vector<qint64> settled = m_settle.takeSettled(m_clock.elapsed());
    // Armed after the settled ids are taken out, so that the next due time is that of a link still
    // waiting.
    armSettle();
    if (!settled.empty()) {
        emit changesSettled(QList<qint64>(settled.begin(), settled.end()));
    }
}

void LinkWatch::poll() {
    emit pollDue();
}

QList<qint64> LinkWatch::polledLinks() const {
    QList<qint64> polled;
    if (m_plan) {
        for (quint32 link = 0; link < m_plan->ids.size(); ++link) {
            if (m_plan->folders[m_plan->folderOf[link]].way != WatchWay::AtOnce) {
                polled.append(m_plan->ids[link]);
            }
        }
    }
    return polled;
}

// Does nothing without a plan, for a link the plan does not hold, or where the state is as before.
// Only the samples and the state are changed here, as the counts are worked out anew from the
// states when the health is asked for.
void LinkWatch::looked(const LinkHealth::Link& named, FileState now) {
    if (!m_plan) {
        return;
    }
    const std::optional<quint32> link = m_plan->indexOf(named.id);
    if (!link) {
        return;
    }
    FileState& state = m_plan->states[*link];
    if (now == state) {
        return;
    }
    if (LinkHealth::Group* left = m_plan->samples.group(state)) {
        removeSample(*left, named.id);
    }
    if (LinkHealth::Group* entered = m_plan->samples.group(now)) {
        // A full group keeps the names it has, and a place freed later is not filled from the
        // links passed over. With 7 missing and 5 named, one found again can leave 4 names beside
        // a count of 6.
        if (entered->first.size() < LinkHealth::kShown) {
            entered->first.append(named);
        }
    }
    state = now;
    if (now == FileState::Missing) {
        if (m_memory.missingTold.insert(named.id).second) {
            m_newlyMissing.append(named);
        }
    } else {
        // Forgotten once it is found in any other state, so a later loss is told again.
        m_memory.missingTold.erase(named.id);
    }
    m_healthMoved = true;
}

void LinkWatch::lookedAll() {
    tellMissing();
    if (std::exchange(m_healthMoved, false)) {
        emit healthChanged();
    }
}

void LinkWatch::tellMissing() {
    if (m_newlyMissing.isEmpty() && m_newlyMissingUnnamed == 0) {
        return;
    }
    // Both are emptied before anything is sent, so the same links are not told twice.
    QList<LinkHealth::Link> named = std::exchange(m_newlyMissing, {});
    qsizetype more = std::exchange(m_newlyMissingUnnamed, 0);
    // Looks add names without a limit, so the surplus is turned into a count: 8 names with 2
    // unnamed become 5 names and 5 more.
    if (named.size() > kMissingLines) {
        more += named.size() - kMissingLines;
        named.resize(kMissingLines);
    }
    for (const LinkHealth::Link& link : std::as_const(named)) {
        qWarning().noquote()
            << QStringLiteral("A linked file is missing: %1 (%2)").arg(link.description, link.path);
    }
    if (more > 0) {
        qWarning().noquote() << QStringLiteral("%1 more linked %2 missing.")
                                    .arg(more)
                                    .arg(more == 1 ? QStringLiteral("file is")
                                                   : QStringLiteral("files are"));
    }
    emit wentMissing(named, more);
}

void LinkWatch::tellRefusals() {
    // Kept in a variable because the loop holds pointers to its groups.
    const LinkHealth now = health();
    for (const auto& [way, group] : {std::pair{WatchWay::PolledFilesystem, &now.polledFilesystem},
                                     std::pair{WatchWay::PolledLimit, &now.polledLimit},
                                     std::pair{WatchWay::PolledOther, &now.polledOther}}) {
        // Each way is told once for as long as the memory lasts, whichever plan is in use; a way
        // without links is not marked as told and can still be told later.
        if (group->count == 0 || m_memory.refusalsTold.contains(static_cast<int>(way))) {
            continue;
        }
        m_memory.refusalsTold.insert(static_cast<int>(way));
        qWarning().noquote() << QStringLiteral(
                                    "Linked files cannot be watched for changes (%1): %2 %3 polled "
                                    "every %4 s instead.")
                                    .arg(group->reason)
                                    .arg(group->count)
                                    .arg(group->count == 1 ? QStringLiteral("link is")
                                                           : QStringLiteral("links are"))
                                    .arg(m_pollInterval.count());
    }
}

// Built afresh by walking every link of the plan, so it costs time in proportion to them. A link
// is counted by its folder's way and, unless its file is fine, by its state too. Without a plan
// all counts are zero.
LinkHealth LinkWatch::health() const {
    LinkHealth health;
    if (!m_plan) {
        return health;
    }
    health.folders = m_plan->foldersOfWatch.size();
    for (quint32 link = 0; link < m_plan->ids.size(); ++link) {
        const WatchedFolder& folder = m_plan->folders[m_plan->folderOf[link]];
        LinkHealth::Group& way = health.group(folder.way);
        ++way.count;
        // The first reason that is not empty stands for the whole group, though its folders may
        // differ.
        if (way.reason.isEmpty()) {
            way.reason = folder.reason;
        }
        if (LinkHealth::Group* state = health.group(m_plan->states[link])) {
            ++state->count;
        }
    }
    // The first few as the plan and the later looks named them, where they are still so.
    const auto keep = [this](const LinkHealth::Group& known, LinkHealth::Group& group,
                             auto stillSo) {
        // Samples are checked against the present plan because rewatching a folder changes its way
        // without moving its links between the samples.
        for (const LinkHealth::Link& link : known.first) {
            if (const std::optional<quint32> index = m_plan->indexOf(link.id);
                index && stillSo(*index)) {
                group.first.append(link);
            }
        }
    };
    for (const WatchWay way : {WatchWay::AtOnce, WatchWay::PolledFilesystem, WatchWay::PolledLimit,
                               WatchWay::PolledOther}) {
        keep(m_plan->samples.group(way), health.group(way), [this, way](quint32 link) {
            return m_plan->folders[m_plan->folderOf[link]].way == way;
        });
    }
    // Fine is left out, as it has no group and the pointers are followed unchecked.
    for (const FileState state : {FileState::Missing, FileState::Unreadable, FileState::NotAFile}) {
        keep(*m_plan->samples.group(state), *health.group(state),
             [this, state](quint32 link) { return m_plan->states[link] == state; });
    }
    return health;
}

}  // namespace watch
