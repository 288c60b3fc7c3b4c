#pragma once

#include <QStringList>
#include <optional>

namespace app {

// What the command line asks for. The program takes no arguments of its own beyond --help and
// --version; the window system's own options (-platform, -display, -style, ...) are passed on
// to it untouched.
struct CommandLine {
    // The exit status when the program ends at once (help, version or a mistake), with what it
    // printed on standard output or standard error; empty when it is to run.
    std::optional<int> exitStatus;
    QString output;
    QString error;
};

CommandLine readCommandLine(const QStringList& arguments);

}  // namespace app
