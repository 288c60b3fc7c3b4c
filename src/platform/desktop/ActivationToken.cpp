#include "platform/desktop/ActivationToken.h"

#include <QGuiApplication>

namespace platform {

void passActivationToken(const QString& token) {
    if (token.isEmpty() || QGuiApplication::platformName() != QLatin1String("wayland")) {
        return;
    }
    // Where Qt's Wayland shell takes the token from as it next activates a window, once.
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}

}  // namespace platform
