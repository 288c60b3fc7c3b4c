#pragma once

#include <QByteArray>
#include <chrono>

namespace platform {

// Asks the Wayland compositor of the session (WAYLAND_DISPLAY) for an activation token, for the
// program known to it by appId, waiting for it at most `within`. Empty where no compositor
// answers, it has no xdg-activation, or the token does not come in time. Needs no window and no
// QGuiApplication: a start that only hands its request to the running copy asks so.
QByteArray askActivationToken(const QByteArray& appId, std::chrono::milliseconds within);

}  // namespace platform
