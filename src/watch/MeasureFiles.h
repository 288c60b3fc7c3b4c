#pragma once

#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "platform/system/FileFacts.h"

namespace platform {
class System;
}

namespace watch {

// How many threads look at files at once: the caller and its helpers.
int measuringThreads();

// Looks at every file, spread over the processor's cores: the calling thread and its helpers
// take the files a block at a time, so that a slow folder under some of them holds up none of
// the others. Each file's facts land at its place; empty where it is missing.
std::vector<std::optional<platform::FileFacts>> measureFiles(platform::System& system,
                                                             std::span<const QString> paths);

}  // namespace watch
