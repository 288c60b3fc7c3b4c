#include "platform/desktop/DBusMenuExporter.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMenu>
#include <QTimer>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys) {
    argument.beginStructure();
    argument << keys.id << keys.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys) {
    argument.beginStructure();
    argument >> keys.id >> keys.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children << qdbus_cast<DBusMenuLayout>(child.variant());
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QObject* object)
    : QDBusAbstractAdaptor(object), m_menu(menu) {
    // An entry that changes (its caption, whether it may be chosen) is read again by the host.
    for (QAction* entry : m_menu.actions()) {
        connect(entry, &QAction::changed, this, [this] { emit LayoutUpdated(++m_revision, 0); });
    }
}

void DBusMenuExporter::registerTypes() {
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<QList<DBusMenuItem>>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<QList<DBusMenuItemKeys>>();
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
    qDBusRegisterMetaType<QList<int>>();
}

QAction* DBusMenuExporter::action(int id) const {
    const QList<QAction*> entries = m_menu.actions();
    return id >= 1 && id <= entries.size() ? entries.at(id - 1) : nullptr;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* entry = action(id)) {
        if (entry->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            // The host reads an underscore as the mark of a shortcut letter.
            QString label = entry->text();
            label.replace(u'_', QStringLiteral("__")).replace(u'&', QString());
            all.insert(QStringLiteral("label"), label);
        }
        all.insert(QStringLiteral("enabled"), entry->isEnabled());
        all.insert(QStringLiteral("visible"), entry->isVisible());
    }
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap asked;
    for (const QString& name : names) {
        if (all.contains(name)) {
            asked.insert(name, all.value(name));
        }
    }
    return asked;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayout& layout) {
    layout = {.id = parentId, .properties = properties(parentId, propertyNames), .children = {}};
    // The menu has one level: only the menu itself has entries below it.
    if (parentId == 0 && recursionDepth != 0) {
        for (int id = 1; id <= m_menu.actions().size(); ++id) {
            layout.children << DBusMenuLayout{
                .id = id, .properties = properties(id, propertyNames), .children = {}};
        }
    }
    return m_revision;
}

QList<DBusMenuItem> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                         const QStringList& propertyNames) {
    QList<DBusMenuItem> items;
    for (const int id : ids) {
        if (id == 0 || action(id) != nullptr) {
            items << DBusMenuItem{.id = id, .properties = properties(id, propertyNames)};
        }
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    return QDBusVariant(properties(id, {}).value(name));
}

bool DBusMenuExporter::handle(int id, const QString& eventId) {
    QAction* entry = action(id);
    if (entry == nullptr) {
        return id == 0;
    }
    if (eventId == QLatin1String("clicked") && entry->isEnabled()) {
        QTimer::singleShot(0, entry, &QAction::trigger);
    }
    return true;
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                             uint /*timestamp*/) {
    handle(id, eventId);
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        if (!handle(event.id, event.eventId)) {
            unknown << event.id;
        }
    }
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int /*id*/) {
    // The layout the host has is the one it is about to show.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (id != 0 && action(id) == nullptr) {
            idErrors << id;
        }
    }
    return {};
}

}  // namespace platform
