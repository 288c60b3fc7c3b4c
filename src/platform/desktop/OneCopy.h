#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/desktop/LocalRequests.h"

namespace platform {

// One running copy of the program per store. The first start on a store holds a lock and
// listens on a local socket, both named from the store's path in the user's runtime folder; a
// later start finds the lock held and asks the running copy, through the socket, to show its
// window (passing on the activation token that its launcher gave it in XDG_ACTIVATION_TOKEN, or
// on Wayland one it asks the compositor for), waiting a little for a copy that holds the lock but
// does not listen yet. A lock whose holder is gone is taken over, with the socket it left.
class OneCopy : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,        // this copy holds the store, and listens once listen() is called
        AskedToShow,  // another copy runs on the store and was asked to show its window
        NoAnswer,     // another copy holds the store but does not answer
        Unavailable,  // the runtime folder cannot hold the lock; the copy runs on its own
    };

    explicit OneCopy(QObject* parent = nullptr);
    ~OneCopy() override;

    // appId names the program to the compositor when a later start asks it for a token.
    Claim claim(const QString& storePath, const QString& appId = QString());
    // After a claim that gave First, answers later starts on the store; false, with the
    // problem, and the store no longer held, when the socket cannot be listened on.
    bool listen();
    // Why the last claim gave NoAnswer or Unavailable, or listen() failed, for the operator.
    const QString& problem() const { return m_problem; }

    // The socket's path for a store: the same for every path that names the same file.
    static QString socketPath(const QString& storePath);

signals:
    // A later start on the same store asked for the window, with the activation token it
    // passed on, if any.
    void showRequested(const QString& activationToken);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_socket;
    RequestListener m_listener;
    QString m_problem;
};

}  // namespace platform
