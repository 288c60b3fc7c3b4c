// The library the program opens for its local requests: the only part of it that links
// Qt Network.
#include "platform/desktop/LocalRequestsModule.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

// A sender that never ends its line is not waited for beyond this.
constexpr qsizetype kLongestLine = 256;
// A listener whose owner holds the lock but does not listen yet is tried again after this.
constexpr unsigned long kRetryMs = 50;

// The returned object is the server itself, and the accepted sockets are its children, so
// destroying it ends the listening and every open connection together.
std::unique_ptr<QObject> listen(const QString& path,
                                std::function<void(const QByteArray&)> received, QString& problem) {
    auto server = std::make_unique<QLocalServer>();
    // Lets only the same user connect; it has to be set before listen(), which creates the socket
    // with these rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // This would also take the path from a listener that still runs, so the caller must know first
    // that there is none.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        problem = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
        return nullptr;
    }
    QLocalServer* listening = server.get();
    QObject::connect(listening, &QLocalServer::newConnection, listening,
                     [listening, received = std::move(received)] {
                         // One signal may stand for several waiting connections, so all of them
                         // are taken.
                         while (QLocalSocket* sender = listening->nextPendingConnection()) {
                             QObject::connect(sender, &QLocalSocket::disconnected, sender,
                                              &QObject::deleteLater);
                             QObject::connect(
                                 sender, &QLocalSocket::readyRead, sender, [sender, received] {
                                     // A line may come in pieces: after "sh" nothing is read and
                                     // the bytes stay buffered, and once "ow\n" follows, "show" is
                                     // handed on.
                                     if (sender->canReadLine()) {
                                         const QByteArray line = sender->readLine().chopped(1);
                                         // The sender is let go before `received` runs, however
                                         // long that takes; `line` is a copy that does not need
                                         // the socket.
                                         sender->disconnectFromServer();
                                         received(line);
                                     } else if (sender->bytesAvailable() >= kLongestLine) {
                                         sender->disconnectFromServer();
                                     }
                                 });
                         }
                     });
    return server;
}

// One deadline covers the tries to connect, the pauses and the write: if connecting took 100 of
// 3000 ms, the write has 2900 left. With 0 it has expired at once and nothing is tried.
bool send(const QString& path, const QByteArray& line, int withinMs) {
    QLocalSocket sender;
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        sender.connectToServer(path);
        if (sender.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            sender.write(line + '\n');
            // True means the bytes went out to the socket, not that the listener has read them.
            const bool sent =
                sender.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            sender.disconnectFromServer();
            return sent;
        }
        // A refused connection fails at once, so without this pause the loop would spin until the
        // deadline.
        QThread::msleep(kRetryMs);
    }
    return false;
}

const platform::LocalRequestsModule kModule{.listen = listen, .send = send};

}  // namespace

// C linkage keeps the name unmangled; it must match kLocalRequestsEntry, by which the function is
// looked up.
extern "C" Q_DECL_EXPORT const platform::LocalRequestsModule* morvickLocalRequests() {
    return &kModule;
}
