#pragma once

#include <QStringList>
#include <optional>

namespace app {

// What the command line asks for. The program takes options only, no arguments; the window
// system's own options (-platform, -display, -style, ...) are passed on to it untouched.
struct CommandLine {
    // The store to use; empty for the usual one.
    QString storePath;
    // Starts with the main window minimised, as "Scan Mode" leaves it.
    bool minimized = false;
    // Starts even when a copy already runs on the store.
    bool newInstance = false;
    // Writes (true) or removes (false) the user's autostart entry, and ends.
    std::optional<bool> autostart;

    // The exit status when the program ends at once (help, version or a mistake), with what it
    // printed on standard output or standard error; empty when it is to run.
    std::optional<int> exitStatus;
    QString output;
    QString error;
};

CommandLine readCommandLine(const QStringList& arguments);

}  // namespace app
