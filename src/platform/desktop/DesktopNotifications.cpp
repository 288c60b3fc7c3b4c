#include "platform/desktop/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QTimer>
#include <QVariantMap>
#include <utility>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(QString appName, QString appId, QObject* parent)
    : QObject(parent), m_appName(std::move(appName)), m_appId(std::move(appId)) {
    // The bus is reached from the event loop, so that a start does not wait for it before its
    // window shows.
    QTimer::singleShot(0, this, &DesktopNotifications::hookUp);
}

void DesktopNotifications::hookUp() {
    if (std::exchange(m_hookedUp, true)) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    // Sent just before ActionInvoked by a service that can hand the click's focus on.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    auto* capabilities =
        new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(capabilities, &QDBusPendingCallWatcher::finished, this,
            &DesktopNotifications::onCapabilities);
}

void DesktopNotifications::notify(const QString& summary, const QString& body) {
    send(summary, body, {kDefaultAction, QStringLiteral("View Updates")}, m_shown);
}

void DesktopNotifications::notifyProblem(const QString& summary, const QString& body) {
    send(summary, body, {}, m_problemShown);
}

void DesktopNotifications::send(const QString& summary, const QString& body,
                                const QStringList& actions, uint& shown) {
    hookUp();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        tellUnreachable(bus.lastError().message());
        return;
    }
    QDBusMessage message = call(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_appId},
                            // The program's own beeps are an option of its own.
                            {QStringLiteral("suppress-sound"), true}};
    message << m_appName << shown << m_appId << summary
            << (m_bodyMarkup ? body.toHtmlEscaped() : body) << actions << hints << qint32{-1};
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, &shown](QDBusPendingCallWatcher* answer) { onShown(answer, shown); });
}

void DesktopNotifications::onCapabilities(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QStringList> reply = *call;
    if (!reply.isError()) {
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    }
}

void DesktopNotifications::onShown(QDBusPendingCallWatcher* call, uint& shown) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        tellUnreachable(reply.error().message());
        return;
    }
    shown = reply.value();
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    if (id == m_shown && m_shown != 0 && action == kDefaultAction) {
        emit clicked(std::exchange(m_activationToken, {}));
    }
}

void DesktopNotifications::onActivationToken(uint id, const QString& token) {
    if (id == m_shown && m_shown != 0) {
        m_activationToken = token;
    }
}

void DesktopNotifications::onClosed(uint id, uint /*reason*/) {
    for (uint* shown : {&m_shown, &m_problemShown}) {
        if (id == *shown) {
            *shown = 0;
        }
    }
}

void DesktopNotifications::tellUnreachable(const QString& why) {
    if (m_toldUnreachable) {
        return;
    }
    m_toldUnreachable = true;
    qWarning().noquote() << QStringLiteral(
                                "morvick-viewer: no desktop notification service answers (%1); "
                                "new updates show in the program's own windows only.")
                                .arg(why.isEmpty() ? QStringLiteral("no session bus") : why);
}

}  // namespace platform
