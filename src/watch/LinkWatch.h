#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <set>

#include "platform/system/FolderEvents.h"
#include "watch/LinkHealth.h"
#include "watch/SettleTimes.h"
#include "watch/WatchPlan.h"

namespace watch {

// What the program remembers from one start of the watch to the next while it runs, so that
// the operator is told each thing once.
struct WatchMemory {
    // The ways of watching (WatchWay) whose refusal standard error has told.
    QSet<int> refusalsTold;
    // Links told missing that have not come back yet.
    std::set<qint64> missingTold;
};

// Notices changes of the linked files as they happen, between the passes: each folder of links
// is watched once; an event names a linked file, which is looked at once it has settled (a
// quiet second after its last event, five seconds after its first at most); links that no
// watch can serve are polled at an interval. Events for files that are no link's are read and
// dropped. It keeps how every link is watched, and tells once of a link that goes missing and
// of a watch that cannot be had.
class LinkWatch : public QObject {
    Q_OBJECT
public:
    explicit LinkWatch(WatchMemory& memory, QObject* parent = nullptr);
    ~LinkWatch() override;

    const platform::FolderEvents& events() const { return m_events; }
    // Everything of the watch that the kernel and its timers start (reading events, a settled
    // file, a poll) goes in through the door; unset, at once. A plan is made and read by
    // another thread only while the door keeps these out.
    void setDoor(platform::Door door);
    // Whether a new plan is wanted: none yet, or events were lost.
    bool wantsPlan() const { return !m_plan || m_lost; }
    // The plan in use; none before the first.
    const WatchPlan* plan() const { return m_plan.get(); }
    bool toldMissing(qint64 id) const { return m_memory.missingTold.count(id) != 0; }
    // From now on; the old plan's watches that the new one has not are given up.
    void usePlan(std::unique_ptr<WatchPlan> plan);

    // What a look after a pass found of one of its links, named where it is found anything but
    // fine.
    void looked(const LinkHealth::Link& link, FileState now);
    // Once every link of a pass has been given: tells of the links that went missing.
    void lookedAll();

    void setPollInterval(std::chrono::seconds interval);
    std::chrono::seconds pollInterval() const { return m_pollInterval; }
    LinkHealth health() const;
    // The links that no watch serves, which are polled.
    QList<qint64> polledLinks() const;

signals:
    // These links have changed, or may have: a pass over them is due.
    void changesSettled(const QList<qint64>& ids);
    // The kernel lost events: any link may have changed.
    void everythingMayHaveChanged();
    // The polling interval has passed: the polled links (perhaps none) are due, and the links
    // may be other than the plan's.
    void pollDue();
    // Links that went missing since they were last found, told once each: the first few by
    // name, and how many more.
    void wentMissing(const QList<watch::LinkHealth::Link>& named, qsizetype more);
    void healthChanged();

private:
    void enter(bool& waiting, void (LinkWatch::*steps)());
    void onEvent(int watch, quint32 what, QByteArrayView name);
    void touch(quint32 link);
    void touchFolder(quint32 folder);
    void rewatch(quint32 folder);
    void register_(quint32 folder);
    void unregister(quint32 folder);
    void dropUnusedWatch(int watch);
    void armSettle();
    void settle();
    void poll();
    void tellRefusals();
    void tellMissing();

    WatchMemory& m_memory;
    platform::Door m_door;
    platform::FolderEvents m_events;
    std::unique_ptr<WatchPlan> m_plan;
    SettleTimes m_settle;
    QElapsedTimer m_clock;
    QTimer m_settleTimer;
    QTimer m_pollTimer;
    std::chrono::seconds m_pollInterval{60};
    QList<LinkHealth::Link> m_newlyMissing;
    // Links gone missing beyond those named, told by their count.
    qsizetype m_newlyMissingUnnamed = 0;
    bool m_lost = false;
    // The looks of a pass moved a link from one group of the health to another.
    bool m_healthMoved = false;
    // A settled file's or a poll's steps wait at the door.
    bool m_settleWaiting = false;
    bool m_pollWaiting = false;
};

}  // namespace watch
