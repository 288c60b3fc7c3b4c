#pragma once

#include "watch/CheckForUpdates.h"

namespace ui {

// The updates logged since the operator last saw them: by "View Updates", or by another program
// that set the new-updates flag back to "1". What the notification counts and names, over every
// pass while the flag stays "2", and over the main window's loads too.
class UnseenUpdates {
public:
    // Takes in the updates a pass raised its alert for; gives all those not yet seen.
    const watch::UpdatesAlert& add(const watch::UpdatesAlert& alert);
    void seen() { m_unseen = {}; }

private:
    watch::UpdatesAlert m_unseen;
};

}  // namespace ui
