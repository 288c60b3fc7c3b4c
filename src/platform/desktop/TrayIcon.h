#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "platform/system/System.h"

namespace platform {

// The program's icon in the desktop's tray while it runs, marked while updates wait to be
// seen. A click shows the program's current window; its menu shows it too, or ends the
// program. Where the desktop has no tray, nothing shows.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& name, DesktopRequests requests,
             QObject* parent = nullptr);

    void show() { m_tray.show(); }
    void setUpdatesWaiting(bool waiting);

    QSystemTrayIcon& tray() { return m_tray; }
    QMenu& menu() { return m_menu; }

private:
    QIcon m_icon;
    QIcon m_marked;
    QString m_name;
    bool m_waiting = false;
    DesktopRequests m_requests;
    QMenu m_menu;
    QSystemTrayIcon m_tray;
};

}  // namespace platform
