#pragma once

#include <QString>
#include <optional>

namespace platform {

// The user's runtime folder, where the lock and the socket that keep one copy per store live.
// Where XDG_RUNTIME_DIR is not set, Qt makes a folder of its own in the temporary folder and
// warns in its own words each time the folder is asked for, by the program or by Qt itself. Run
// once at the start, before any other thread: the folder is made then, without those warnings,
// and XDG_RUNTIME_DIR names it for the rest of the run. Returns the one line that says where the
// lock and the socket went; nothing when XDG_RUNTIME_DIR is set.
std::optional<QString> settleRuntimeFolder();

}  // namespace platform
