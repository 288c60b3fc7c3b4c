/*
 * Builds the plan that ties links to folder watches and file states. planWatch() walks the links
 * twice: the first walk groups them by folder, then watchFolder() sets up each folder, and the
 * second walk settles each file's state. The same position in ids, folderOf and states is the same
 * link, and byName refers to folders and links by such positions. forEachNamed() goes the other
 * way, from a watch and a file name to the links.
 */
#include "watch/WatchPlan.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/system/FileFacts.h"
#include "platform/system/FolderEvents.h"
#include "platform/system/WatchableFilesystem.h"

namespace watch {

namespace {

LinkHealth::Link named(const LinkSeen& link, const Describe& describe) {
    return {link.id, describe(link.id), QString::fromUtf8(link.path)};
}

// The size is tested before named() is called, so a description is fetched only for the few links
// that are kept.
void sample(LinkHealth::Group& group, const LinkSeen& link, const Describe& describe) {
    if (group.first.size() < LinkHealth::kShown) {
        group.first.append(named(link, describe));
    }
}

// Whether the plan in use had the link's file fine under this same watch, which has seen every
// change of it since.
bool watchedFine(const WatchPlan* before, qint64 id, int watch) {
    if (before == nullptr || watch < 0) {
        return false;
    }
    const std::optional<quint32> link = before->indexOf(id);
    return link && before->states[*link] == FileState::Fine &&
           before->folders[before->folderOf[*link]].watch == watch;
}

void pollBecause(WatchedFolder& folder, const platform::FolderWatchResult& refused) {
    // Only a refusal for the limit is told apart; the rest, a missing folder included, count as
    // PolledOther.
    folder.way = refused.refusal == platform::WatchRefusal::Limit ? WatchWay::PolledLimit
                                                                  : WatchWay::PolledOther;
    folder.reason = refused.reason;
}

// Filesystems whose changes a watch does not see are polled.
bool pollBlindFilesystem(WatchedFolder& folder, QByteArrayView path) {
    if (const std::optional<QString> filesystem = platform::filesystemWatchesCannotSee(path)) {
        folder.way = WatchWay::PolledFilesystem;
        folder.reason = QStringLiteral("a %1 filesystem").arg(*filesystem);
        return true;
    }
    return false;
}

}  // namespace

FileState fileStateOf(platform::PathKind kind) {
    switch (kind) {
        case platform::PathKind::File:
            return FileState::Fine;
        case platform::PathKind::Missing:
            return FileState::Missing;
        case platform::PathKind::Unreadable:
            return FileState::Unreadable;
        case platform::PathKind::NotAFile:
            break;
    }
    return FileState::NotAFile;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives an empty view. The result points
// into the path handed in and lives no longer than it.
QByteArrayView folderOf(QByteArrayView path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {};
    }
    return slash == 0 ? path.first(1) : path.first(slash);
}

QByteArrayView nameOf(QByteArrayView path) {
    // Without a slash lastIndexOf() gives -1, so the slice starts at 0 and is the whole path.
    return path.sliced(path.lastIndexOf('/') + 1);
}

quint32 WatchPlan::nameHash(QByteArrayView name) {
    // The seed is fixed so that the hashes stored by planWatch() and those worked out in
    // forEachNamed() agree.
    return static_cast<quint32>(qHash(name, 0));
}

std::optional<quint32> WatchPlan::indexOf(qint64 id) const {
    // Needs ids in ascending order, which they have only if the walk given to planWatch() visits
    // the links that way.
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at == ids.end() || *at != id) {
        return std::nullopt;
    }
    return static_cast<quint32>(at - ids.begin());
}

// Names are compared by hash alone, so found may also be called for a link whose name merely
// shares the hash. One watch can stand for several folders of the plan, and each is searched.
void WatchPlan::forEachNamed(int watch, QByteArrayView name,
                             const std::function<void(quint32)>& found) const {
    const auto folderList = foldersOfWatch.constFind(watch);
    if (folderList == foldersOfWatch.cend()) {
        return;
    }
    const quint32 hash = nameHash(name);
    for (const quint32 folder : *folderList) {
        // Must be the order planWatch() sorts byName by, or the search misses entries. The link is
        // no part of it, so the key's 0 does not matter.
        const auto order = [](const Named& a, const Named& b) {
            return a.folder != b.folder ? a.folder < b.folder : a.nameHash < b.nameHash;
        };
        const Named key{folder, hash, 0};
        for (auto [at, end] = std::equal_range(byName.begin(), byName.end(), key, order); at != end;
             ++at) {
            found(at->link);
        }
    }
}

// Leaves the folder in one of three conditions: watched itself (watch set), waited for through a
// folder above (waitWatch and waitName set, way still AtOnce), or polled with a reason. The fields
// are reset first, so nothing of an earlier call remains.
void watchFolder(const platform::FolderEvents& events, WatchedFolder& folder) {
    folder.watch = -1;
    folder.waitWatch = -1;
    folder.waitName.clear();
    folder.way = WatchWay::AtOnce;
    folder.reason.clear();
    if (pollBlindFilesystem(folder, folder.path)) {
        return;
    }
    const platform::FolderWatchResult own = events.add(folder.path);
    if (own.watch >= 0) {
        folder.watch = own.watch;
        return;
    }
    if (own.refusal != platform::WatchRefusal::NoFolder) {
        pollBecause(folder, own);
        return;
    }
    // Gone, or not made yet: the folder above that exists is watched for its coming back.
    QByteArrayView below = folder.path;
    // Climbs one folder at a time. For "/a/b/c" where only "/a" exists, "/a/b" is refused as
    // NoFolder, then "/a" is watched and waitName is "b", the entry whose coming is waited for.
    while (!below.isEmpty() && below != "/") {
        const QByteArrayView above = folderOf(below);
        if (pollBlindFilesystem(folder, above)) {
            return;
        }
        const platform::FolderWatchResult result = events.add(above);
        if (result.watch >= 0) {
            folder.waitWatch = result.watch;
            folder.waitName = nameOf(below).toByteArray();
            return;
        }
        if (result.refusal != platform::WatchRefusal::NoFolder) {
            pollBecause(folder, result);
            return;
        }
        below = above;
    }
    // Not even the topmost folder could be watched, so the folder's own refusal gives the reason.
    pollBecause(folder, own);
}

// The walk must visit the same links in the same order on each call, as the second one finds its
// link by counting.
std::unique_ptr<WatchPlan> planWatch(const platform::FolderEvents& events, const WatchPlan* before,
                                     const LinkWalk& walk, const Describe& describe,
                                     const std::function<bool(qint64)>& toldMissing) {
    auto plan = std::make_unique<WatchPlan>();
    std::unordered_map<std::string, quint32> folderIndex;
    walk([&](const LinkSeen& link) {
        const QByteArrayView folderPath = folderOf(link.path);
        // The size before the push is the index the new folder gets below. For a folder already
        // known, the value is ignored and at->second gives the earlier index.
        const auto [at, made] = folderIndex.try_emplace(
            std::string(folderPath.data(), static_cast<std::size_t>(folderPath.size())),
            static_cast<quint32>(plan->folders.size()));
        if (made) {
            WatchedFolder folder;
            folder.path = folderPath.toByteArray();
            plan->folders.push_back(std::move(folder));
        }
        const auto index = static_cast<quint32>(plan->ids.size());
        plan->ids.push_back(link.id);
        plan->folderOf.push_back(at->second);
        plan->byName.push_back({at->second, WatchPlan::nameHash(nameOf(link.path)), index});
    });
    folderIndex.clear();
    // Every watch is there before any file is looked at: a change after the look is an event.
    for (quint32 i = 0; i < plan->folders.size(); ++i) {
        WatchedFolder& folder = plan->folders[i];
        watchFolder(events, folder);
        if (folder.watch >= 0) {
            plan->foldersOfWatch[folder.watch].push_back(i);
        } else if (folder.waitWatch >= 0) {
            plan->waitingOn[folder.waitWatch].push_back(i);
        }
    }
    plan->states.reserve(plan->ids.size());
    std::size_t index = 0;
    walk([&](const LinkSeen& link) {
        const WatchedFolder& folder = plan->folders[plan->folderOf[index]];
        ++index;
        FileState state = FileState::Fine;
        // Here the folder itself does not exist and only one above it is watched, so its files are
        // missing without a look.
        if (folder.way == WatchWay::AtOnce && folder.watch < 0) {
            state = FileState::Missing;
        } else if (folder.way != WatchWay::AtOnce || !watchedFine(before, link.id, folder.watch)) {
            const platform::PathState now = platform::pathState(link.path);
            state = fileStateOf(now.kind);
            // A length other than the stored one means a change that no event of the new watch
            // will tell, so the link is listed for the caller.
            if (now.kind == platform::PathKind::File &&
                static_cast<double>(now.length) != link.storedValue) {
                plan->changedMeanwhile.push_back(link.id);
            }
        }
        plan->states.push_back(state);
        sample(plan->samples.group(folder.way), link, describe);
        if (LinkHealth::Group* group = plan->samples.group(state)) {
            sample(*group, link, describe);
        }
        // The cheap tests come first, so toldMissing() is not asked once the list is full.
        if (state == FileState::Missing && plan->missingToTell.size() < LinkHealth::kShown &&
            !toldMissing(link.id)) {
            plan->missingToTell.append(named(link, describe));
        }
    });
    // forEachNamed() searches by halves and needs this order. Sorting is free to move the entries,
    // as each carries its link's index.
    std::sort(plan->byName.begin(), plan->byName.end(),
              [](const WatchPlan::Named& a, const WatchPlan::Named& b) {
                  return a.folder != b.folder ? a.folder < b.folder : a.nameHash < b.nameHash;
              });
    return plan;
}

}  // namespace watch
