/*
 * Passes one-line requests between processes of this machine through a local socket: a Unix domain
 * socket where there is one, Qt's local server elsewhere. sendRequest() connects, writes the line
 * with a newline and closes; the listener collects bytes until that newline and emits received()
 * without it. Each connection carries one request and gets no reply. The listener works from its
 * thread's event loop, whereas sendRequest() blocks its caller until it is done or the time is up.
 */
#include "platform/system/LocalRequests.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#else
#include <QLocalServer>
#include <QLocalSocket>
#endif

namespace platform {

namespace {

// A sender that never ends its line is not waited for beyond this.
constexpr qsizetype kLongestLine = 256;
// A listener whose owner holds the lock but does not listen yet is tried again after this.
constexpr unsigned long kRetryMs = 50;

}  // namespace

#if defined(Q_OS_UNIX)

namespace {

// The socket address of a path, or nothing when the path is too long for one.
bool addressOf(const QString& path, sockaddr_un& address) {
    // The name must be shorter than sun_path to leave room for the closing NUL: with 108 bytes
    // there, 107 fit. The zeroed address supplies that NUL.
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

int newSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// One sender's connection, read until its line ends or it closes.
struct Sender {
    // Closed by hand wherever a Sender is dropped; the struct has no destructor that does it.
    int fd;
    QByteArray line;
    std::unique_ptr<QSocketNotifier> readable;
};

}  // namespace

// Owns the listening socket and the connections still being read. The handlers keep raw pointers
// to it and to its senders, which stay valid because both live on the heap and are not moved.
struct RequestListener::Listening {
    int fd = -1;
    QByteArray path;
    std::unique_ptr<QSocketNotifier> incoming;
    std::vector<std::unique_ptr<Sender>> senders;

    ~Listening() {
        for (const auto& sender : senders) {
            // A notifier must go before its descriptor is closed, or it would watch a number the
            // system may hand out again.
            sender->readable.reset();
            ::close(sender->fd);
        }
        incoming.reset();
        if (fd >= 0) {
            ::close(fd);
        }
        // Once nobody listens, nothing is left at the path.
        if (!path.isEmpty()) {
            ::unlink(path.constData());
        }
    }
};

RequestListener::RequestListener(QObject* parent) : QObject(parent) {}

RequestListener::~RequestListener() = default;

bool RequestListener::listen(const QString& path) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        m_problem = QStringLiteral("the path %1 is too long for a local socket").arg(path);
        return false;
    }
    auto listening = std::make_unique<Listening>();
    // A socket file left at the path would make bind() fail, so it is removed first. That does not
    // ask whether another process still listens there; the caller must have settled it.
    listening->fd = newSocket();
    ::unlink(address.sun_path);
    // The order counts: no sender can connect before listen(), so the owner-only mode is in place
    // by the first connection.
    if (listening->fd < 0 ||
        ::bind(listening->fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(address.sun_path, S_IRWXU) != 0 || ::listen(listening->fd, SOMAXCONN) != 0) {
        m_problem = QStringLiteral("cannot listen on %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // From here on the destructor removes the socket file; until now the path was empty and it
    // would leave the file alone.
    listening->path = address.sun_path;
    ::fcntl(listening->fd, F_SETFL, ::fcntl(listening->fd, F_GETFL) | O_NONBLOCK);
    Listening* self = listening.get();
    listening->incoming = std::make_unique<QSocketNotifier>(listening->fd, QSocketNotifier::Read);
    connect(listening->incoming.get(), &QSocketNotifier::activated, this, [this, self] {
        // The sender may be gone by now; as the listening socket does not block, accept4() then
        // fails at once instead of holding up the event loop.
        const int fd = ::accept4(self->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        auto sender = std::make_unique<Sender>();
        sender->fd = fd;
        sender->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Sender* reading = sender.get();
        connect(reading->readable.get(), &QSocketNotifier::activated, this, [this, self, reading] {
            char bytes[64];
            const ssize_t got = ::read(reading->fd, bytes, sizeof(bytes));
            // Nothing to read yet or a signal came between: the connection stays and the notifier
            // fires again.
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                return;
            }
            if (got > 0) {
                reading->line.append(bytes, got);
            }
            const qsizetype end = reading->line.indexOf('\n');
            // Reading goes on while there is no newline, the sender is still there and fewer than
            // 256 bytes have come. Four full reads of 64 bytes without a newline reach the limit,
            // and the connection is dropped.
            if (end < 0 && got > 0 && reading->line.size() < kLongestLine) {
                return;
            }
            // Copied out because the sender is destroyed below. Bytes after the first newline are
            // dropped.
            const QByteArray line = end < 0 ? QByteArray() : reading->line.left(end);
            // The sender is let go before the line is handled, which may take a while; its
            // notifier goes once the signal that brought us here has returned.
            reading->readable->setEnabled(false);
            reading->readable.release()->deleteLater();
            ::close(reading->fd);
            // This destroys the sender, so "reading" must not be used after it.
            std::erase_if(self->senders,
                          [reading](const auto& one) { return one.get() == reading; });
            // An empty line still counts as a request; a connection that closed or grew too long
            // without a newline does not.
            if (end >= 0) {
                emit received(line);
            }
        });
        self->senders.push_back(std::move(sender));
    });
    m_listening = std::move(listening);
    return true;
}

bool sendRequest(const QString& path, const QByteArray& line, int withinMs) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        return false;
    }
    // With 120 ms and nobody listening, tries come at about 0, 50 and 100 ms. With 0 ms there is
    // no try at all.
    const QDeadlineTimer deadline(withinMs);
    const QByteArray request = line + '\n';
    while (!deadline.hasExpired()) {
        const int fd = newSocket();
        if (fd < 0) {
            return false;
        }
        // Once connected, the result of the single send is final: a retry could deliver the
        // request twice. A partial send counts as failure.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            // A listener that goes meanwhile makes the send fail, not end this program.
            const bool sent =
                ::send(fd, request.constData(), static_cast<std::size_t>(request.size()),
                       MSG_NOSIGNAL) == request.size();
            ::close(fd);
            return sent;
        }
        ::close(fd);
        QThread::msleep(kRetryMs);
    }
    return false;
}

#else

struct RequestListener::Listening {
    QLocalServer server;
};

RequestListener::RequestListener(QObject* parent) : QObject(parent) {}

RequestListener::~RequestListener() = default;

bool RequestListener::listen(const QString& path) {
    auto listening = std::make_unique<Listening>();
    // Only processes of the same user may connect.
    listening->server.setSocketOptions(QLocalServer::UserAccessOption);
    // Clears what a crashed listener left under the name, which could make listen() fail.
    QLocalServer::removeServer(path);
    if (!listening->server.listen(path)) {
        m_problem =
            QStringLiteral("cannot listen on %1: %2").arg(path, listening->server.errorString());
        return false;
    }
    QLocalServer* server = &listening->server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        // One signal may stand for several waiting connections, so all are taken.
        while (QLocalSocket* sender = server->nextPendingConnection()) {
            connect(sender, &QLocalSocket::disconnected, sender, &QObject::deleteLater);
            connect(sender, &QLocalSocket::readyRead, this, [this, sender] {
                if (sender->canReadLine()) {
                    // chopped(1) takes off the newline, which canReadLine() has shown to be there.
                    const QByteArray line = sender->readLine().chopped(1);
                    sender->disconnectFromServer();
                    emit received(line);
                } else if (sender->bytesAvailable() >= kLongestLine) {
                    sender->disconnectFromServer();
                }
            });
        }
    });
    m_listening = std::move(listening);
    return true;
}

bool sendRequest(const QString& path, const QByteArray& line, int withinMs) {
    QLocalSocket sender;
    const QDeadlineTimer deadline(withinMs);
    while (!deadline.hasExpired()) {
        sender.connectToServer(path);
        // Each wait gets only what is left of the time, so connecting and writing share one limit.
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

#endif

}  // namespace platform
