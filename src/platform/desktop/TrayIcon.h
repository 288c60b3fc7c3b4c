#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/desktop/StatusNotifierItem.h"
#include "platform/system/System.h"

namespace platform {

// The program's icon in the desktop's tray while it runs, marked while updates wait to be
// seen. A click shows the program's current window; its menu shows it too, does what "View
// Updates", "Update Now" and "More options" do, or ends the program.
//
// The icon goes to a StatusNotifierItem host whenever the session has one, at the start or
// later, and again after it restarts; while none shows it, to the X11 tray, which takes it
// whenever an X11 tray comes. Where the desktop has neither, nothing shows.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // appId: the desktop entry's name, by which a host knows the item.
    TrayIcon(const QIcon& icon, const QString& name, const QString& appId, DesktopRequests requests,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    void show();
    void setUpdatesWaiting(bool waiting);

    // What the trays show now.
    const QIcon& icon() const { return m_waiting ? m_marked : m_icon; }
    QString toolTip() const;
    QMenu& menu() { return m_menu; }

private:
    // The X11 tray's icon is shown while the item is not, once the first look for a host is
    // over: Qt picks its own kind of tray for good as that icon is first made.
    void followTheHosts();
    void activated(const QString& activationToken);

    QIcon m_icon;
    QIcon m_marked;
    QString m_name;
    bool m_waiting = false;
    bool m_shown = false;
    bool m_looked = false;
    DesktopRequests m_requests;
    QMenu m_menu;
    StatusNotifierItem m_item;
    std::unique_ptr<QSystemTrayIcon> m_x11;
};

}  // namespace platform
