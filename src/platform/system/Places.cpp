/*
 * Joins Qt's generic data location and a slash, or gives Windows' fixed root.
 */
#include "platform/system/Places.h"

#include <QStandardPaths>

namespace platform {

QString storeBase() {
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/';
#endif
}

}  // namespace platform
