/*
 * Turns the program's start at login on or off by writing or removing one desktop entry file. Both
 * directions work on the path from autostartEntryPath(), so the same app id must be given to undo
 * what was written. Failures come back in the outcome with the system's reason where there is one;
 * nothing is thrown here.
 */
#include "platform/system/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

// The command in Exec is fixed text, not made from the arguments, so it must follow any renaming
// of the executable. Both values are filled in at once, so a "%2" inside the name stays as it is.
QString entryText(const QString& appId, const QString& programName) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Comment=Starts watching the linked files when the session begins\n"
               "Exec=morvick-viewer --minimized\n"
               "Icon=%2\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(programName, appId);
}

}  // namespace

QString autostartEntryPath(const QString& appId) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + appId + QStringLiteral(".desktop");
}

AutostartOutcome setAutostart(const QString& appId, const QString& programName, bool on) {
    const QString path = autostartEntryPath(appId);
    if (!on) {
        // Switching off what is already off counts as done.
        if (!QFileInfo::exists(path)) {
            return {true, QStringLiteral("There was no autostart entry at %1.").arg(path)};
        }
        QFile entry(path);
        if (!entry.remove()) {
            return {false, QStringLiteral("Cannot remove the autostart entry %1: %2.")
                               .arg(path, entry.errorString())};
        }
        return {true, QStringLiteral("Removed the autostart entry %1.").arg(path)};
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return {false,
                QStringLiteral("Cannot make the folder %1.").arg(QFileInfo(path).absolutePath())};
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves an earlier entry whole.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) ||
        entry.write(entryText(appId, programName).toUtf8()) < 0 || !entry.commit()) {
        return {false, QStringLiteral("Cannot write the autostart entry %1: %2.")
                           .arg(path, entry.errorString())};
    }
    return {true, QStringLiteral("Wrote the autostart entry %1: the program starts minimised "
                                 "when the desktop session begins.")
                      .arg(path)};
}

}  // namespace platform
