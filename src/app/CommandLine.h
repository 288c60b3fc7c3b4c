#pragma once

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "store/MoreOptions.h"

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
    // Options of the program's own to write into the store (--set), in the order given, and
    // whether to list them all (--options); either ends the program once done.
    std::vector<std::pair<const store::MoreOption*, qint64>> setOptions;
    bool listOptions = false;

    // The exit status when the program ends at once (help, version or a mistake), with what it
    // printed on standard output or standard error; empty when it is to run.
    std::optional<int> exitStatus;
    QString output;
    QString error;
};

CommandLine readCommandLine(const QStringList& arguments);

}  // namespace app
