#pragma once

#include <QAbstractItemView>
#include <QPoint>
#include <QStringList>

#include "platform/forms/ListBox.h"

namespace testsupport {

// The middle of a list's entry, where a click lands on it.
inline QPoint entryCentre(const QAbstractItemView& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

// Every entry's text, in order.
inline QStringList entryTexts(const platform::forms::ListBox& list) {
    QStringList texts;
    for (int i = 0; i < list.ListCount(); ++i) {
        texts << list.List(i);
    }
    return texts;
}

}  // namespace testsupport
