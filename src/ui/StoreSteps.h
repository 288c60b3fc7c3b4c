#pragma once

#include <functional>

namespace platform::db {
class Recordset;
}

namespace ui {

// Opens the record set away from the windows' thread, which repaints while another program
// holds the store; its Reposition notification, which may show what it reads, comes once the
// opening has ended, on the windows' thread.
void openWhileWindowsRepaint(platform::db::Recordset& records);

// Runs a list reload's long step away from the windows' thread while the windows repaint; given
// to the reload as the way it takes its steps.
void reloadStepWhileWindowsRepaint(const std::function<void()>& step);

}  // namespace ui
