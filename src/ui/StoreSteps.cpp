/*
 * Runs store work through whileWindowsRepaint, holding back a record set's onReposition until its
 * opening has ended.
 */
#include "ui/StoreSteps.h"

#include <QScopeGuard>
#include <functional>
#include <utility>

#include "platform/db/Recordset.h"
#include "platform/forms/WhileRepainting.h"

namespace ui {

void openWhileWindowsRepaint(platform::db::Recordset& records) {
    bool repositioned = false;
    {
        // The notification, held back while the opening runs on the pool.
        const auto handBack = qScopeGuard(
            [&records, reposition = std::exchange(records.onReposition, nullptr)]() mutable {
                records.onReposition = std::move(reposition);
            });
        records.onReposition = [&repositioned] { repositioned = true; };
        platform::forms::whileWindowsRepaint([&records] { records.open(); });
    }
    // The guard has put the handler back by now. If open throws, the handler is still restored but
    // not called.
    if (repositioned && records.onReposition) {
        records.onReposition();
    }
}

void reloadStepWhileWindowsRepaint(const std::function<void()>& step) {
    platform::forms::whileWindowsRepaint(step);
}

}  // namespace ui
