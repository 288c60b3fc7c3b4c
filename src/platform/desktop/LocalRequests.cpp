#include "platform/desktop/LocalRequests.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace platform {

namespace {

// A sender that never ends its line is not waited for beyond this.
constexpr qsizetype kLongestLine = 256;
// Nor one that sends nothing: a later start sends its line as soon as it is connected.
constexpr int kIdleMs = 3000;
// A listener whose owner holds the lock but does not listen yet is tried again after this.
constexpr unsigned long kRetryMs = 50;

}  // namespace

RequestListener::RequestListener(QObject* parent) : QObject(parent) {}

RequestListener::~RequestListener() = default;

bool RequestListener::listen(const QString& path) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        m_problem = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
        return false;
    }
    QLocalServer* listening = server.get();
    connect(listening, &QLocalServer::newConnection, this, [this, listening] {
        while (QLocalSocket* sender = listening->nextPendingConnection()) {
            connect(sender, &QLocalSocket::disconnected, sender, &QObject::deleteLater);
            QTimer::singleShot(kIdleMs, sender, [sender] {
                sender->abort();
                sender->deleteLater();
            });
            connect(sender, &QLocalSocket::readyRead, this, [this, sender] {
                if (sender->canReadLine()) {
                    const QByteArray line = sender->readLine().chopped(1);
                    sender->disconnectFromServer();
                    emit received(line);
                } else if (sender->bytesAvailable() >= kLongestLine) {
                    sender->disconnectFromServer();
                }
            });
        }
    });
    m_server = std::move(server);
    return true;
}

bool sendRequest(const QString& path, const QByteArray& line, int withinMs) {
    QLocalSocket sender;
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        sender.connectToServer(path);
        if (sender.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            sender.write(line + '\n');
            const bool sent =
                sender.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
            sender.disconnectFromServer();
            return sent;
        }
        QThread::msleep(kRetryMs);
    }
    return false;
}

}  // namespace platform
