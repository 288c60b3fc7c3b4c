#include "watch/WatchStatus.h"

namespace watch {

LinkHealth WatchStatus::health() const {
    return m_live != nullptr ? m_live->health() : m_last;
}

void WatchStatus::watchStarted(const LinkWatch& watch) {
    m_live = &watch;
    m_state = watch.plan() != nullptr ? State::Watching : State::Starting;
    emit changed();
}

void WatchStatus::watchStopped(bool optionOn) {
    if (m_live != nullptr) {
        m_last = m_live->health();
        m_live = nullptr;
    }
    m_state = optionOn ? State::Unloaded : State::Off;
    if (!optionOn) {
        m_last = {};
    }
    emit changed();
}

void WatchStatus::healthMoved() {
    if (m_live != nullptr && m_live->plan() != nullptr) {
        m_state = State::Watching;
    }
    emit changed();
}

void WatchStatus::optionsSaved(bool watchOn, std::chrono::seconds pollInterval) {
    // A loaded main window starts or stops its watch on this; with none loaded, the next load
    // reads the options anew.
    if (m_live == nullptr) {
        watchStopped(watchOn);
    }
    emit watchOptionsSaved(watchOn, pollInterval);
}

}  // namespace watch
