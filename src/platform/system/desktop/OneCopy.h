#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// One running copy of the program per store. The first start on a store holds a lock and
// listens on a local socket, both named from the store's path in the user's runtime folder; a
// later start finds the lock held and asks the running copy, through the socket, to show its
// window. A lock whose holder is gone is taken over, with the socket it left.
class OneCopy : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,        // this copy holds the store and listens
        AskedToShow,  // another copy runs on the store and was asked to show its window
        NoAnswer,     // another copy holds the store but does not answer
        Unavailable,  // the runtime folder cannot hold the lock; the copy runs on its own
    };

    explicit OneCopy(QObject* parent = nullptr);
    ~OneCopy() override;

    Claim claim(const QString& storePath);
    // Why the last claim gave NoAnswer or Unavailable, for the operator.
    const QString& problem() const { return m_problem; }

    // The socket's path for a store: the same for every path that names the same file.
    static QString socketPath(const QString& storePath);

signals:
    // A later start on the same store asked for the window.
    void showRequested();

private:
    void acceptAsk();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QString m_problem;
};

}  // namespace platform
