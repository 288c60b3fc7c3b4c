#include "platform/desktop/OneCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show");
// What follows "show" when the later start has an activation token to pass on.
const QByteArray kTokenMark = QByteArrayLiteral(" activation-token=");
// How long a later start waits for a running copy that is itself still starting.
constexpr int kAnswerWithinMs = 3000;

// The store's file as one text, whichever way the path named it.
QString samePathForSameFile(const QString& storePath) {
    const QFileInfo file(storePath);
    if (file.exists()) {
        return file.canonicalFilePath();
    }
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

}  // namespace

OneCopy::OneCopy(QObject* parent) : QObject(parent) {
    connect(&m_listener, &RequestListener::received, this, [this](const QByteArray& request) {
        if (request == kShowRequest) {
            emit showRequested(QString());
        } else if (request.startsWith(kShowRequest + kTokenMark)) {
            emit showRequested(
                QString::fromUtf8(request.mid(kShowRequest.size() + kTokenMark.size())));
        }
    });
}

OneCopy::~OneCopy() = default;

QString OneCopy::socketPath(const QString& storePath) {
    const QByteArray key = QCryptographicHash::hash(samePathForSameFile(storePath).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(24);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/morvick-viewer-") + QString::fromLatin1(key);
}

OneCopy::Claim OneCopy::claim(const QString& storePath) {
    const QString socket = socketPath(storePath);
    auto lock = std::make_unique<QLockFile>(socket + QStringLiteral(".lock"));
    // Held as long as the copy runs, however long that is; only a holder that is gone frees it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        m_socket = socket;
        return Claim::First;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        m_problem = QStringLiteral("cannot lock %1").arg(socket + QStringLiteral(".lock"));
        return Claim::Unavailable;
    }
    // The running copy holds the lock but may not listen yet.
    // The token the desktop's launcher gave this start lets the running copy take the focus
    // on Wayland.
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray request =
        token.isEmpty() || token.contains('\n') ? kShowRequest : kShowRequest + kTokenMark + token;
    if (sendRequest(socket, request, kAnswerWithinMs)) {
        return Claim::AskedToShow;
    }
    qint64 holder = 0;
    QString host;
    QString name;
    lock->getLockInfo(&holder, &host, &name);
    m_problem =
        QStringLiteral("the copy that runs on this store (process %1) does not answer").arg(holder);
    return Claim::NoAnswer;
}

bool OneCopy::listen() {
    if (!m_listener.listen(m_socket)) {
        m_problem = m_listener.problem();
        // A copy that cannot answer does not hold the store: the next start runs beside it.
        m_lock.reset();
        return false;
    }
    return true;
}

}  // namespace platform
