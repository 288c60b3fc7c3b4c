#include "ui/main/UnseenUpdates.h"

namespace ui {

const watch::UpdatesAlert& UnseenUpdates::add(const watch::UpdatesAlert& alert) {
    for (const watch::UpdatesAlert::Update& update : alert.first) {
        m_unseen.add(update);
    }
    // Those the alert counted without naming them.
    m_unseen.count += alert.count - static_cast<qsizetype>(alert.first.size());
    return m_unseen;
}

}  // namespace ui
