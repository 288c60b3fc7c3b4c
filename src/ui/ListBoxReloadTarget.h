#pragma once

#include "platform/forms/ListBox.h"
#include "store/ReloadTarget.h"

namespace ui {

// A window's list box as the list reload fills it: cleared, then its entries appended in one
// batch; or one entry changed in place, leaving the list as a refill would.
class ListBoxReloadTarget : public store::ReloadTarget {
public:
    explicit ListBoxReloadTarget(platform::forms::ListBox& list) : m_list(list) {}

    void clear() override { m_list.Clear(); }
    void addItems(const platform::TextColumn& items) override { m_list.AddItems(items); }
    void removeItem(qsizetype index) override {
        m_list.RemoveItem(static_cast<int>(index));
        m_list.forgetChoice();
    }
    void replaceItem(qsizetype index, QByteArrayView utf8) override {
        m_list.setList(static_cast<int>(index), utf8);
        m_list.forgetChoice();
    }

private:
    platform::forms::ListBox& m_list;
};

}  // namespace ui
