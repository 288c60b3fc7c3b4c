#include "platform/desktop/OneCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef MORVICK_HAVE_WAYLAND_CLIENT
#include "platform/desktop/WaylandActivation.h"
#endif

namespace platform {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show");
// What follows "show" when the later start has an activation token to pass on.
const QByteArray kTokenMark = QByteArrayLiteral(" activation-token=");
// How long a later start waits for a running copy that is itself still starting.
constexpr int kAnswerWithinMs = 3000;
#ifdef MORVICK_HAVE_WAYLAND_CLIENT
// How long a later start waits for the token it asks the compositor for.
constexpr std::chrono::milliseconds kTokenWithin{500};
#endif

// The store's file as one text, whichever way the path named it.
QString samePathForSameFile(const QString& storePath) {
    const QFileInfo file(storePath);
    if (file.exists()) {
        return file.canonicalFilePath();
    }
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

// The token that lets the running copy take the focus on Wayland: the one the desktop's launcher
// gave this start, or else, in a Wayland session the running copy would use too, one this start
// asks the compositor for. Empty where there is none.
QByteArray activationToken(const QString& appId) {
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
#ifdef MORVICK_HAVE_WAYLAND_CLIENT
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    if (token.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        (qpa.isEmpty() || qpa.startsWith("wayland"))) {
        token = askActivationToken(appId.toUtf8(), kTokenWithin);
    }
#else
    Q_UNUSED(appId)
#endif
    return token;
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

OneCopy::Claim OneCopy::claim(const QString& storePath, const QString& appId) {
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
    const QByteArray token = activationToken(appId);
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
