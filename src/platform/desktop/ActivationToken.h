#pragma once

#include <QString>

namespace platform {

// Hands an activation token, which a Wayland compositor gave another program (the launcher of
// a second start, the notification server, the tray host) for this one to take the focus with,
// to the next activation of one of the program's windows. A compositor with xdg-activation then
// raises and focuses that window; without the token, or without xdg-activation, it may only
// mark it as wanting attention. Does nothing for an empty token or away from Wayland.
void passActivationToken(const QString& token);

}  // namespace platform
