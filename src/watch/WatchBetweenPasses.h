#pragma once

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/system/FolderEvents.h"
#include "watch/CheckForUpdates.h"
#include "watch/LinkWatch.h"
#include "watch/PassQueue.h"

namespace platform {
class Error;
}

namespace watch {

class WatchStatus;

// The watch of one load of the main window, and the passes it asks for. Its plan follows the
// links as they stand after each pass over every link and at each poll where the links are not
// those it watches, so that the links another program adds or deletes are watched or let go.
// A file that changed, or a poll, runs a pass over those links alone (CheckLinks), and a look at
// what became of them, whose changes the pass could not log come again with the next poll;
// events lost run a pass over every link. One at a time, through the queue.
//
// Everything that starts from outside (the kernel's events, the watch's timers) comes in
// through the door, which must run it inside a handler of the main window and keep it out
// while another handler waits: the store's work and the files' looks of a plan run on a thread
// of Qt's pool while the GUI thread waits in the window's nested event loop, and read the watch
// in use then.
class WatchBetweenPasses : public QObject {
    Q_OBJECT
public:
    WatchBetweenPasses(MainRecordsets& records, CheckState& state, platform::System& system,
                       MainWindowControl& window, WatchStatus& status, platform::Door door,
                       std::function<void()> passOverEveryLink, QObject* parent = nullptr);
    ~WatchBetweenPasses() override;

    void setPollInterval(std::chrono::seconds interval);
    // Plans the watch from the links as they stand now, after a pass over every link.
    void plan();

    const LinkWatch& linkWatch() const { return m_watch; }

signals:
    // Links that went missing, told once each: the first few by name, and how many more.
    void wentMissing(const QList<watch::LinkHealth::Link>& named, qsizetype more);

private:
    void runPass(const std::optional<std::vector<qint64>>& links);
    void lookAfter(const std::vector<qint64>& links);
    void poll();
    template <typename Work>
    auto offGuiThread(Work work) -> decltype(work());
    // Says once, until the store answers again, why the store could not be read.
    void storeUnread(const platform::Error& error);

    MainRecordsets& m_records;
    CheckState& m_state;
    platform::System& m_system;
    MainWindowControl& m_window;
    WatchStatus& m_status;
    platform::Door m_door;
    std::function<void()> m_passOverEveryLink;
    LinkWatch m_watch;
    PassQueue m_queue;
    // Links a pass over them left unlogged, asked for again at the next poll.
    std::set<qint64> m_unlogged;
    bool m_unreadTold = false;
};

}  // namespace watch
