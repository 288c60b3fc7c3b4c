#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/FileFacts.h"
#include "watch/LinkHealth.h"

namespace platform {
class FolderEvents;
}

namespace watch {

// One link as the store holds it, as the watch is planned from it.
struct LinkSeen {
    qint64 id = 0;
    QByteArrayView path;
    double storedValue = 0;  // the numeric value of its stored length, which a pass compares
};

// Hands every link to `visit` in the table's order; called twice by a plan, the same each time.
using LinkWalk = std::function<void(const std::function<void(const LinkSeen&)>& visit)>;
// A link's description, by its row id, for the few links the plan names.
using Describe = std::function<QString(qint64 id)>;

// One folder of linked files, as a watch serves it.
struct WatchedFolder {
    QByteArray path;
    WatchWay way = WatchWay::AtOnce;
    QString reason;  // why it is polled, in the system's words
    int watch = -1;  // its own watch, while it exists
    // While it does not exist: the watch of the nearest folder above it that does, and that
    // folder's entry on the way down to it, whose coming watches it again.
    int waitWatch = -1;
    QByteArray waitName;
};

// The links and their folders as one plan watches them: which links an event of a watch names,
// and how each link is watched. Made away from the GUI thread, then handed to the watch.
struct WatchPlan {
    std::vector<qint64> ids;  // in the table's order, which is the row ids' order
    std::vector<quint32> folderOf;
    std::vector<FileState> states;
    std::vector<WatchedFolder> folders;

    // Links by folder and name, as the events name them: a name's hash is enough, as a link
    // that shares it with another name is only looked at once more.
    struct Named {
        quint32 folder;
        quint32 nameHash;
        quint32 link;
    };
    std::vector<Named> byName;  // sorted by folder and hash
    QHash<int, std::vector<quint32>> foldersOfWatch;
    QHash<int, std::vector<quint32>> waitingOn;

    // Links whose file's length is not the stored one as the watch that now serves it came:
    // they changed while no watch was there to see it.
    std::vector<qint64> changedMeanwhile;
    // The first few links of each way and state, with their descriptions and paths.
    LinkHealth samples;
    // The first few missing links not told missing yet, to be told by name.
    QList<LinkHealth::Link> missingToTell;

    // The index of a link by its row id.
    std::optional<quint32> indexOf(qint64 id) const;
    // Calls `found` for each link in the folders of the watch whose file has this name.
    void forEachNamed(int watch, QByteArrayView name,
                      const std::function<void(quint32)>& found) const;
    static quint32 nameHash(QByteArrayView name);
};

// Watches the folders of the links (each folder once, a folder that is gone through the folder
// above it), tells from the filesystem where a watch cannot see, and looks at every file that
// the plan in use (`before`, if any) did not already have fine under the same watch. A link
// whose look finds a length other than its stored one is changedMeanwhile. `toldMissing` says
// whether a link was told missing already.
std::unique_ptr<WatchPlan> planWatch(const platform::FolderEvents& events, const WatchPlan* before,
                                     const LinkWalk& walk, const Describe& describe,
                                     const std::function<bool(qint64)>& toldMissing);

// Watches the folder, or the nearest folder above it that exists, as planWatch does.
void watchFolder(const platform::FolderEvents& events, WatchedFolder& folder);

// What a look at the link's file finds now.
FileState fileStateOf(platform::PathKind kind);

// The folder part of a link's path, and its entry's name.
QByteArrayView folderOf(QByteArrayView path);
QByteArrayView nameOf(QByteArrayView path);

}  // namespace watch
