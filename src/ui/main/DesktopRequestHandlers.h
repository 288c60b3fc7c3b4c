#pragma once

#include "platform/system/System.h"

namespace platform::forms {
class Form;
class FormRegistry;
}  // namespace platform::forms

namespace ui {

// The window the operator sees: a shown window other than the main one (which stays shown
// behind the help and about windows), else the main window, also when minimised; none when
// no window is shown.
platform::forms::Form* currentWindow(const platform::forms::FormRegistry& windows);

// Shows the current window, restored if minimised, raised and active; a modal box open over
// it comes first.
void showCurrentWindow(const platform::forms::FormRegistry& windows);

// What "View Updates" does, from whichever window is shown: that window returns to the main
// window as its close box would, and the main window's "View Updates" runs. Inside another
// handler (an open box, a pass) the current window is only shown.
void viewUpdates(platform::forms::FormRegistry& windows);

// What "Update Now" does, from whichever window is shown: that window returns to the main
// window as its close box would, and the main window's "Update Now" runs.
void updateNow(platform::forms::FormRegistry& windows);

// Opens "More options" from whichever window is shown, which comes back when it goes; asked for
// while a box is open or a handler waits, once that is over.
void moreOptions(platform::forms::FormRegistry& windows);

// The program's answers to its notification, its tray icon and a second start.
platform::DesktopRequests desktopRequests(platform::forms::FormRegistry& windows);

}  // namespace ui
