#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/system/FolderEvents.h"

namespace watch {

// The passes asked for from outside the schedule: one runs at a time, and one asked for while
// another runs, from inside a handler's nested event loop, waits for it and is not lost. Links
// asked for again before their pass are looked at once; a pass over every link takes in those
// waiting. The one that waited comes from the event loop, which may be another handler's nested
// event loop, so it goes in through the door as anything else from outside does.
class PassQueue : public QObject {
    Q_OBJECT
public:
    // Runs a pass over these links (by row id), or over every link when empty.
    using RunPass = std::function<void(const std::optional<std::vector<qint64>>& links)>;
    PassQueue(RunPass run, platform::Door door, QObject* parent = nullptr);

    void ask(const QList<qint64>& links);
    void askAll();
    bool isRunning() const { return m_running; }
    bool isWaiting() const { return m_waitingAll || !m_waiting.empty(); }

private:
    void runWaiting();

    RunPass m_run;
    platform::Door m_door;
    std::set<qint64> m_waiting;
    bool m_waitingAll = false;
    bool m_running = false;
    bool m_posted = false;
};

}  // namespace watch
