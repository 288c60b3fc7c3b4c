/*
 * Makes sure XDG_RUNTIME_DIR names a usable folder, asking Qt for one when the variable is unset
 * or empty, and returns the line to tell the operator.
 */
#include "platform/system/RuntimeFolder.h"

#include <QFile>
#include <QStandardPaths>

namespace platform {

std::optional<QString> settleRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return std::nullopt;
    }
    // Qt makes the folder, owned by the user and closed to others; its warning is said below.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The handler serves the whole process, so every Qt message is dropped until the earlier one
    // is back.
    qInstallMessageHandler(previous);
    if (folder.isEmpty()) {
        return QStringLiteral(
            "XDG_RUNTIME_DIR is not set, and no runtime folder could be made in its place: a "
            "second start on a store runs a second copy.");
    }
    // Later lookups in this process find the variable set.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    return QStringLiteral(
               "XDG_RUNTIME_DIR is not set: the lock and the socket that keep one copy per "
               "store are in %1.")
        .arg(folder);
}

}  // namespace platform
