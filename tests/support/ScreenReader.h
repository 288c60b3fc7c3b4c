#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

namespace testsupport {

// What a screen reader does through the accessibility bus: it calls the controls' accessible
// interfaces directly, past the event queue and past any modal box.
inline void readerActs(QWidget* control, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface* actions =
        accessible != nullptr ? accessible->actionInterface() : nullptr;
    if (actions == nullptr) {
        qFatal("the control has no accessible actions");
    }
    actions->doAction(action);
}

inline void readerPresses(QWidget* control) {
    readerActs(control, QAccessibleActionInterface::pressAction());
}

inline void readerToggles(QWidget* control) {
    readerActs(control, QAccessibleActionInterface::toggleAction());
}

// Chooses (or leaves) a row of a list as a screen reader's selection does.
inline void readerSelectsRow(QWidget* list, int row, bool select = true) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* table =
        accessible != nullptr ? accessible->tableInterface() : nullptr;
    if (table == nullptr) {
        qFatal("the list has no accessible rows");
    }
    if (select) {
        table->selectRow(row);
    } else {
        table->unselectRow(row);
    }
}

}  // namespace testsupport
