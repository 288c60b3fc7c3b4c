#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

namespace platform {

// The desktop's notifications, from the freedesktop service on the session bus. Each one
// replaces the one shown before it; a click on it sends clicked(), with the activation token the
// service gave for the click, if any. With no service on the bus,
// nothing is shown and standard error says so once.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // appId: the desktop entry's name, by which the desktop's settings know the program.
    DesktopNotifications(QString appName, QString appId, QObject* parent = nullptr);

    void notify(const QString& summary, const QString& body);
    // A notification of trouble: it replaces only the trouble shown before, and offers nothing.
    void notifyProblem(const QString& summary, const QString& body);

signals:
    void clicked(const QString& activationToken);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onActivationToken(uint id, const QString& token);
    void onClosed(uint id, uint reason);

private:
    // Listens for the service's answers and asks what it can show; once, at the first turn of
    // the event loop or the first notification, whichever comes first.
    void hookUp();
    void onCapabilities(QDBusPendingCallWatcher* call);
    // Shows it in place of the one whose id `shown` keeps, which then keeps this one's.
    void send(const QString& summary, const QString& body, const QStringList& actions, uint& shown);
    void onShown(QDBusPendingCallWatcher* call, uint& shown);
    void tellUnreachable(const QString& why);

    QString m_appName;
    QString m_appId;
    // The last notification's id, which the next one replaces; 0 when none is on screen.
    uint m_shown = 0;
    uint m_problemShown = 0;
    // Whether the service reads markup in the body, where the descriptions' own brackets and
    // ampersands must be escaped. Assumed until it answers, as the common services do.
    bool m_bodyMarkup = true;
    bool m_toldUnreachable = false;
    QString m_activationToken;
    bool m_hookedUp = false;
};

}  // namespace platform
