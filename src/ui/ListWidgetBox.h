#pragma once

#include <QListWidget>

#include "store/ListBox.h"

namespace ui {

// A window's list box as the list reload fills it: unsorted, entries appended in one batch.
class ListWidgetBox : public store::ListBox {
public:
    explicit ListWidgetBox(QListWidget& list) : m_list(list) {}

    void clear() override { m_list.clear(); }
    void addItems(const QStringList& items) override { m_list.addItems(items); }

private:
    QListWidget& m_list;
};

}  // namespace ui
