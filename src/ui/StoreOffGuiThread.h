#pragma once

#include <functional>

namespace platform::db {
class Recordset;
}

namespace ui {

// Opens the record set on Qt's thread pool, so that the GUI thread paints while the store
// answers SQLITE_BUSY; its Reposition notification, which may show what it reads, comes once
// the opening has ended, on the GUI thread.
void openOffGuiThread(platform::db::Recordset& records);

// Runs a list reload's long step off the GUI thread, which paints meanwhile; given to the reload
// as the way it takes its steps.
void reloadStepOffGuiThread(const std::function<void()>& step);

}  // namespace ui
