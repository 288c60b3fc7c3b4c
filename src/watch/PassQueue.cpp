/*
 * Records the passes asked for and runs them one after another: runWaiting() empties the record
 * before it calls the pass, so a request made while the pass runs fills a new record, which the
 * zero timer and the door bring back to runWaiting().
 */
#include "watch/PassQueue.h"

#include <QScopeGuard>
#include <QTimer>

namespace watch {

PassQueue::PassQueue(RunPass run, platform::Door door, QObject* parent)
    : QObject(parent), m_run(std::move(run)), m_door(std::move(door)) {}

void PassQueue::ask(const QList<qint64>& links) {
    if (links.isEmpty()) {
        return;
    }
    if (!m_waitingAll) {
        m_waiting.insert(links.begin(), links.end());
    }
    runWaiting();
}

void PassQueue::askAll() {
    m_waitingAll = true;
    m_waiting.clear();
    runWaiting();
}

void PassQueue::runWaiting() {
    if (m_running) {
        // The running pass takes its turn to the end; the waiting one follows from the event loop.
        return;
    }
    std::optional<std::vector<qint64>> links;
    if (!m_waitingAll) {
        if (m_waiting.empty()) {
            return;
        }
        links.emplace(m_waiting.begin(), m_waiting.end());
    }
    m_waiting.clear();
    m_waitingAll = false;
    m_running = true;
    // Runs on a throw out of the pass as well, as m_running left true would hold back all later
    // passes. m_posted keeps it to one posted turn at a time.
    const auto ended = qScopeGuard([this] {
        m_running = false;
        if (isWaiting() && !m_posted) {
            m_posted = true;
            QTimer::singleShot(0, this, [this] {
                m_door(this, [this] {
                    m_posted = false;
                    runWaiting();
                });
            });
        }
    });
    m_run(links);
}

}  // namespace watch
