/*
 * Lists the drives on offer and maps paths to them, with one set of functions for Windows letters
 * and another for mount points elsewhere. Off Windows, drives() passes mounted volumes through
 * offeredAsDrive(), and driveOf() picks from such a list the one that holds a path. Both sets keep
 * the same signatures, so a change to one needs its counterpart in the other.
 */
#include "platform/forms/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace platform::forms {

#ifdef Q_OS_WIN

QStringList drives() {
    QStringList letters;
    for (const QFileInfo& drive : QDir::drives()) {
        // "C:/" is cut to "C:", the form driveOf() gives too, so the two compare equal.
        letters << drive.absolutePath().left(2).toUpper();
    }
    return letters;
}

bool offeredAsDrive(const VolumeFacts& /*volume*/, const QString& /*homeFolder*/) {
    // Every drive letter is offered, the empty ones too.
    return true;
}

// "c:\data" gives "C:"; a path with no colon in second place, such as a network share, comes back
// whole.
QString driveOf(const QString& path, const QStringList& /*drives*/) {
    return path.size() >= 2 && path[1] == u':' ? path.left(2).toUpper() : path;
}

QString driveRoot(const QString& drive) {
    return drive + u'\\';
}

QString fallbackDrive() {
    return QStringLiteral("C:");
}

#else

namespace {

const QString kRoot = QStringLiteral("/");

// The match must end at a folder boundary: "/media/usb2" is not under "/media/usb". The size test
// comes before the index, which would lie past the end when both are equal.
bool isUnder(const QString& path, const QString& folder) {
    return path.startsWith(folder) &&
           (folder.endsWith(u'/') || path.size() == folder.size() || path[folder.size()] == u'/');
}

}  // namespace

QStringList drives() {
    QStringList found;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() && root != kRoot &&
            offeredAsDrive({root, volume.fileSystemType()}, QDir::homePath()) &&
            !found.contains(root)) {
            // One mount point can be listed twice, when a volume is mounted over another; it is
            // offered once.
            found << root;
        }
    }
    std::sort(found.begin(), found.end());
    found.prepend(kRoot);
    return found;
}

bool offeredAsDrive(const VolumeFacts& volume, const QString& homeFolder) {
    if (volume.rootPath == kRoot) {
        return true;
    }
    static const QByteArrayList pseudo = {
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "overlay",  "proc",     "pstore",  "ramfs",
        "rpc_pipefs", "securityfs",  "squashfs", "sysfs",    "tmpfs",   "tracefs"};
    // The type is tested before the place, so a tmpfs mounted under /mnt/ is still refused.
    if (pseudo.contains(volume.fileSystemType)) {
        return false;
    }
    static const QStringList desktopPlaces = {QStringLiteral("/media/"),
                                              QStringLiteral("/run/media/"),
                                              QStringLiteral("/mnt/"), QStringLiteral("/Volumes/")};
    const QString& root = volume.rootPath;
    // Without its trailing slash the home folder equals its own mount point, which this test then
    // passes over; a volume mounted inside it is offered.
    const QString home = QDir::cleanPath(homeFolder);
    if (root != home && isUnder(root, home)) {
        return true;
    }
    return std::any_of(desktopPlaces.begin(), desktopPlaces.end(),
                       [&root](const QString& place) { return root.startsWith(place); });
}

QString driveOf(const QString& path, const QStringList& drives) {
    // For "/media/usb/a.txt" and the drives "/" and "/media/usb" the longer one wins, whatever
    // their order; with no match the root stays.
    QString best = kRoot;
    for (const QString& drive : drives) {
        if (drive.size() > best.size() && isUnder(path, drive)) {
            best = drive;
        }
    }
    return best;
}

QString driveRoot(const QString& drive) {
    return drive;
}

QString fallbackDrive() {
    return kRoot;
}

#endif

QString pathInFolder(const QString& folder, const QString& name) {
    const QChar separator = QDir::separator();
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

}  // namespace platform::forms
