#pragma once

#include <QString>

#include "app/CommandLine.h"

namespace app {

// What --set and --options do, on the store at the path, with no window: the options set are
// written in one transaction and said, then every option is listed as asked. A store that
// cannot be used is refused as the program's start refuses it. Returns the exit status, with
// what is to go to standard output and standard error.
struct OptionsOutcome {
    int status = 0;
    QString output;
    QString error;
};
OptionsOutcome runOptionsCommand(const QString& storePath, const CommandLine& line);

}  // namespace app
