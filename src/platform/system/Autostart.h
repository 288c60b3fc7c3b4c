#pragma once

#include <QString>

namespace platform {

// The user's autostart entry, which starts the program minimised when the desktop session
// begins: $XDG_CONFIG_HOME/autostart/<app id>.desktop.
struct AutostartOutcome {
    bool done = false;
    // What was done, or why it could not be, for the operator.
    QString message;
};

QString autostartEntryPath(const QString& appId);
// Writes the entry (on), which starts the program at its full path, or removes it (off).
AutostartOutcome setAutostart(const QString& appId, const QString& programName,
                              const QString& program, bool on);

}  // namespace platform
