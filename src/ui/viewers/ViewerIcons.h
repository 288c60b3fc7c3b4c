#pragma once

#include <QIcon>

namespace ui {

// The All Links window's icon: a list with a chain link.
QIcon allLinksIcon();

// The Updates window's icon: a page with a clock.
QIcon updatesIcon();

}  // namespace ui
