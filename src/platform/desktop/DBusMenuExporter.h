#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QDBusArgument;
class QMenu;

namespace platform {

// One entry of the menu with the properties asked for: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
// The names of properties an entry no longer has: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
// An entry with the entries below it: (ia{sv}av), each child a variant of the same.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};
// One event of a group: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// A QMenu of one level as the com.canonical.dbusmenu interface gives it to a tray host, which
// draws the menu itself and sends back the entry chosen. Entry k (from 1) is the menu's action
// k; 0 is the menu itself. A chosen entry's action is triggered once the call has been answered,
// so that the host never waits for what it does.
class DBusMenuExporter : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    // The menu must outlive the exporter; `object` is the one registered at the menu's path.
    DBusMenuExporter(QMenu& menu, QObject* object);

    // The D-Bus types of the interface; once, before any exporter is registered on a bus.
    static void registerTypes();

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   platform::DBusMenuLayout& layout);
    QList<platform::DBusMenuItem> GetGroupProperties(const QList<int>& ids,
                                                     const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<platform::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<platform::DBusMenuItem>& updatedProps,
                                const QList<platform::DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QAction* action(int id) const;
    QVariantMap properties(int id, const QStringList& names) const;
    // Runs the entry's action for a "clicked" event; false for an id the menu does not have.
    bool handle(int id, const QString& eventId);

    QMenu& m_menu;
    uint m_revision = 1;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::DBusMenuItem)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeys)
Q_DECLARE_METATYPE(platform::DBusMenuLayout)
Q_DECLARE_METATYPE(platform::DBusMenuEvent)
