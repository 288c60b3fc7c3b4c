#pragma once

#include <QString>

namespace platform {

// The folder under which the program keeps its store: the root of drive C: on Windows, the
// user's data folder elsewhere. It ends in a slash.
QString storeBase();

}  // namespace platform
