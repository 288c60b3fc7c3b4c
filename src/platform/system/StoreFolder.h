#pragma once

#include <QString>

namespace platform {

// The folder under which the program keeps its store: the root of drive C: on Windows, the
// user's data folder elsewhere. It ends in a slash.
QString storeBase();

// The same folder as a user reads it in the program's help, the same on every machine: the
// variable that names it where there is one.
QString storeBaseForHelp();

}  // namespace platform
