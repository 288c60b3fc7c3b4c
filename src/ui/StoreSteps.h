#pragma once

#include <QStringList>

#include "store/ListBox.h"

namespace platform::db {
class Recordset;
}

namespace ui {

// Opens the record set away from the windows' thread, which repaints while another program
// holds the store; its Reposition notification, which may show what it reads, comes once the
// opening has ended, on the windows' thread.
void openWhileWindowsRepaint(platform::db::Recordset& records);

// The entries a list reload gives while it reads away from the windows, kept to be shown in
// the window's list once it has read them all.
class KeptEntries : public store::ListBox {
public:
    void clear() override { m_entries.clear(); }
    void addItems(const QStringList& items) override { m_entries << items; }
    // Clears the list and appends the entries, in one batch.
    void showIn(store::ListBox& list) const;

private:
    QStringList m_entries;
};

}  // namespace ui
