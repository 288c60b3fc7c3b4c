/*
 * Hands store work to runOffGuiThread. An opening first has its Reposition handler swapped for a
 * flag, and the real handler is called only after the work has ended.
 */
#include "ui/StoreOffGuiThread.h"

#include <QScopeGuard>
#include <functional>
#include <utility>

#include "platform/db/Recordset.h"
#include "platform/forms/OffGuiThread.h"

namespace ui {

void openOffGuiThread(platform::db::Recordset& records) {
    bool repositioned = false;
    {
        // The notification, held back while the opening runs on the pool.
        const auto handBack = qScopeGuard(
            [&records, reposition = std::exchange(records.onReposition, nullptr)]() mutable {
                records.onReposition = std::move(reposition);
            });
        records.onReposition = [&repositioned] { repositioned = true; };
        platform::forms::runOffGuiThread([&records] { records.open(); });
    }
    // Closing the scope has put the handler back, as it also does when an exception leaves it.
    if (repositioned && records.onReposition) {
        records.onReposition();
    }
}

void reloadStepOffGuiThread(const std::function<void()>& step) {
    platform::forms::runOffGuiThread(step);
}

}  // namespace ui
