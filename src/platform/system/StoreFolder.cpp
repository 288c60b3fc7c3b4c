/*
 * Gives the store's base folder twice: as a real path resolved through Qt, and as fixed help text
 * with the variable or tilde left unexpanded.
 */
#include "platform/system/StoreFolder.h"

#include <QStandardPaths>

namespace platform {

QString storeBase() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/';
#endif
}

QString storeBaseForHelp() {
#if defined(Q_OS_WIN)
    return QStringLiteral("C:/");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("~/Library/Application Support/");
#else
    return QStringLiteral("$XDG_DATA_HOME/");
#endif
}

}  // namespace platform
