#pragma once

#include <QObject>
#include <chrono>

#include "watch/LinkHealth.h"
#include "watch/LinkWatch.h"

namespace watch {

// The watch between passes as the windows see it, kept for as long as the program runs: each
// load of the main window starts a watch of its own, which reports here, and the window of
// options reads here how the links are watched and tells here what the operator saved.
class WatchStatus : public QObject {
    Q_OBJECT
public:
    enum class State {
        Off,       // the option is off
        Unloaded,  // on, but the main window is not loaded, so nothing is watched
        Starting,  // on, and the watch's first plan is not made yet
        Watching,
    };

    using QObject::QObject;

    State state() const { return m_state; }
    // How the links are watched now; while nothing is watched, as the last watch left them.
    LinkHealth health() const;

    // What the watch tells the operator once, kept from one load of the main window to the next.
    WatchMemory memory;

    // From the main window's watch: it runs (a plan in use or not), or it has gone, with the
    // option on or off.
    void watchStarted(const LinkWatch& watch);
    void watchStopped(bool optionOn);
    // The live watch's health moved.
    void healthMoved();

    // The options of the watch as the operator has just saved them.
    void optionsSaved(bool watchOn, std::chrono::seconds pollInterval);

signals:
    void changed();
    void watchOptionsSaved(bool watchOn, std::chrono::seconds pollInterval);

private:
    const LinkWatch* m_live = nullptr;
    LinkHealth m_last;
    State m_state = State::Off;
};

}  // namespace watch
