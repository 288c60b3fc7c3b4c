#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/PathState.h"
#include "watch/LinkHealth.h"

namespace platform {
class FolderEvents;
}

namespace watch {

// What a pass found of one link, as the watch is planned from it.
struct LinkSeen {
    qint64 id = 0;
    QByteArrayView description;
    QByteArrayView path;
    std::optional<qint64> measuredLength;  // empty where the pass found no file
};

// Hands every link to `visit` in the table's order; called twice by a plan, the same each time.
using LinkWalk = std::function<void(const std::function<void(const LinkSeen&)>& visit)>;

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
// and how each link is watched. Made away from the windows' thread, then handed to the watch.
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

    // Links whose file changed between the pass's look and the watch that now serves it.
    std::vector<qint64> changedMeanwhile;
    // The first few links of each way and state, with their descriptions and paths.
    LinkHealth samples;

    // The index of a link by its row id.
    std::optional<quint32> indexOf(qint64 id) const;
    // Calls `found` for each link in the folders of the watch whose file has this name.
    void forEachNamed(int watch, QByteArrayView name,
                      const std::function<void(quint32)>& found) const;
    static quint32 nameHash(QByteArrayView name);
};

// Watches the folders of the links (each folder once, a folder that is gone through the folder
// above it), tells from the filesystem where a watch cannot see, and looks at the files that a
// new watch serves. `watchedBefore` are the watches of the plan in use, whose files need no
// fresh look.
std::unique_ptr<WatchPlan> planWatch(const platform::FolderEvents& events,
                                     const QSet<int>& watchedBefore, const LinkWalk& walk);

// Watches the folder, or the nearest folder above it that exists, as planWatch does.
void watchFolder(const platform::FolderEvents& events, WatchedFolder& folder);

// What a look at the link's file finds now.
FileState fileStateOf(platform::PathKind kind);

// The folder part of a link's path, and its entry's name.
QByteArrayView folderOf(QByteArrayView path);
QByteArrayView nameOf(QByteArrayView path);

}  // namespace watch
