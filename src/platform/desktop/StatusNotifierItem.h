#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QDBusServiceWatcher;
class QMenu;

namespace platform {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

// The program's icon as a StatusNotifierItem on the session bus, the tray of KDE Plasma, the
// Xfce and LXQt panels, GNOME's extension, waybar and others, with its menu exported for the
// host to draw. It registers with the desktop's StatusNotifierWatcher whenever one appears:
// there at the start, later in the session, and again after it restarts. Qt's own tray icon
// looks for such a host once, as it is made, and falls back to the X11 tray for good when none
// is there yet.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // id: the desktop entry's name; menu: the menu the host shows, which must outlive the item.
    StatusNotifierItem(const QString& id, const QString& title, QMenu& menu,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether the session bus is there to put the item on.
    bool isOnTheBus() const { return !m_service.isEmpty(); }
    // Whether a host shows the item now: a watcher is there and says it has a host.
    bool isShown() const { return m_shown; }

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);

    // What the adaptor answers for the item's properties.
    const QString& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const QIcon& icon() const { return m_icon; }
    const QString& toolTip() const { return m_toolTip; }

    // The host's click on the item, with the activation token the host gave for it, if any.
    void activate(int x, int y);
    void provideActivationToken(const QString& token) { m_activationToken = token; }
    void showMenuAt(int x, int y);

signals:
    void activated(const QString& activationToken);
    // A host began or stopped showing the item.
    void shownChanged(bool shown);
    // A look for a watcher and its host has ended, the first one after the item's start too.
    void looked();

private slots:
    void lookForWatcher();

private:
    void registerWithWatcher();
    void setShown(bool shown);

    QString m_id;
    QString m_title;
    QMenu& m_menu;
    QIcon m_icon;
    QString m_toolTip;
    QString m_activationToken;
    // The bus name the item is known by; empty without a session bus.
    QString m_service;
    bool m_shown = false;
    QObject m_itemObject;
    QObject m_menuObject;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    DBusMenuExporter* m_menuExporter = nullptr;
    QDBusServiceWatcher* m_watcherWatch = nullptr;
};

}  // namespace platform
