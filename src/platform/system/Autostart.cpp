#include "platform/system/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

// A string value of a desktop entry: its backslashes, newlines and tabs written as escapes.
QString entryValue(const QString& text) {
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                value += QStringLiteral("\\\\");
                break;
            case u'\n':
                value += QStringLiteral("\\n");
                break;
            case u'\t':
                value += QStringLiteral("\\t");
                break;
            case u'\r':
                value += QStringLiteral("\\r");
                break;
            default:
                value += c;
        }
    }
    return value;
}

// One argument of an Exec line: in double quotes when it holds a character the line reserves,
// with the four that stay special inside the quotes escaped; a percent sign doubled, as it
// would start a field code.
QString execArgument(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (kReserved.contains(c)) {
            needsQuotes = true;
        }
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    if (!needsQuotes) {
        return quoted;
    }
    return u'"' + quoted + u'"';
}

QString entryText(const QString& appId, const QString& programName, const QString& program) {
    // TryExec: a session passes the entry over once the program is gone. The phases and the
    // delay start it after the panel, whose tray takes its icon; it shows the icon also when a
    // tray comes later, but a tray there at once spares the wait.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Comment=Starts watching the linked files when the session begins\n"
               "TryExec=%2\n"
               "Exec=%3 --minimized\n"
               "Icon=%4\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n"
               "X-GNOME-Autostart-Phase=Applications\n"
               "X-GNOME-Autostart-Delay=2\n"
               "X-MATE-Autostart-Delay=2\n"
               "X-KDE-autostart-phase=2\n"
               "X-KDE-autostart-after=panel\n"
               "X-LXQt-Need-Tray=true\n")
        .arg(programName, entryValue(program), entryValue(execArgument(program)), appId);
}

}  // namespace

QString autostartEntryPath(const QString& appId) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + appId + QStringLiteral(".desktop");
}

AutostartOutcome setAutostart(const QString& appId, const QString& programName,
                              const QString& program, bool on) {
    const QString path = autostartEntryPath(appId);
    if (!on) {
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
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) ||
        entry.write(entryText(appId, programName, program).toUtf8()) < 0 || !entry.commit()) {
        return {false, QStringLiteral("Cannot write the autostart entry %1: %2.")
                           .arg(path, entry.errorString())};
    }
    return {true, QStringLiteral("Wrote the autostart entry %1: the program starts minimised "
                                 "when the desktop session begins.")
                      .arg(path)};
}

}  // namespace platform
