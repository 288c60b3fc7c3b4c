#pragma once

#include "platform/forms/ListBox.h"
#include "store/ReloadTarget.h"

namespace ui {

// A window's list box as the list reload fills it: cleared, then its entries appended in one
// batch.
class ListBoxReloadTarget : public store::ReloadTarget {
public:
    explicit ListBoxReloadTarget(platform::forms::ListBox& list) : m_list(list) {}

    void clear() override { m_list.Clear(); }
    void addItems(const QStringList& items) override { m_list.AddItems(items); }

private:
    platform::forms::ListBox& m_list;
};

}  // namespace ui
