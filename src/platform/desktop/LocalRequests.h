#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace platform {

// A socket of the user's own at a path in the file system, on which later starts of the program
// send one line each: Qt's local server.
class RequestListener : public QObject {
    Q_OBJECT
public:
    explicit RequestListener(QObject* parent = nullptr);
    ~RequestListener() override;

    // Listens at the path, where a socket left by a process that is gone is removed first;
    // false, with the reason, when it cannot.
    bool listen(const QString& path);
    const QString& problem() const { return m_problem; }

signals:
    // A line a sender sent, without its line end.
    void received(const QByteArray& line);

private:
    std::unique_ptr<QLocalServer> m_server;
    QString m_problem;
};

// Sends one line to the listener at the path; false when none takes it within the time, in
// milliseconds.
bool sendRequest(const QString& path, const QByteArray& line, int withinMs);

}  // namespace platform
