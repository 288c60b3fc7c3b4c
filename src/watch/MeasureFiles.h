#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/FileFacts.h"

namespace platform {
class System;
}

namespace watch {

// How many threads look at files at once: the caller and its helpers.
int measuringThreads();

// Looks at files spread over the processor's cores while the caller is still handing them
// in: the helpers take the files a block at a time, each block as soon as it is in, so that
// the looks go on beside the walk that finds the paths, and a slow folder under some of them
// holds up none of the others. Made for a known number of files.
class MeasureFiles {
public:
    MeasureFiles(platform::System& system, std::size_t count);
    // Files come soon: the helpers wake now, while the caller gets them ready.
    static void standBy();
    // Waits for the looks under way; the files not yet looked at are left.
    ~MeasureFiles();
    MeasureFiles(const MeasureFiles&) = delete;
    MeasureFiles& operator=(const MeasureFiles&) = delete;

    // The next file, in order, by its path's bytes as the store keeps them, or as text.
    void add(QByteArrayView path);
    void add(const QString& path);
    // Once every file is in: the caller helps until all are looked at. Each file's facts stand
    // at its place, empty where it is missing.
    std::vector<std::optional<platform::FileFacts>> facts();

private:
    struct Share;
    std::shared_ptr<Share> m_share;
};

}  // namespace watch
