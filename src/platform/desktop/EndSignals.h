#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace platform {

// SIGTERM (a logout, a shutdown, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// gone), taken from the moment this is made until it goes: instead of killing the program where
// it stands, each comes to the GUI thread's event loop as received(), also during a modal box or
// a nested event loop, so that the program ends as its "Exit" does. The handler only writes to a
// socket, the one thing a signal handler may do safely; the event loop reads it.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

signals:
    void received(int signal);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace platform
