#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::forms {

// Where the drive, folder and file lists stand on the platform's own file system. On Windows a
// drive is a letter and a colon, "C:"; elsewhere it is a volume, named by its root path ("/",
// "/media/usb"), and there is one tree under "/".

// The drives the drive list offers, in order: on Windows every drive letter; elsewhere the root
// file system first, then the mounted disks and media that a desktop file manager offers.
QStringList drives();

// What is known of a mounted volume when deciding whether to offer it.
struct VolumeFacts {
    QString rootPath;
    QByteArray fileSystemType;
};

// Whether a volume is offered as a drive: the root file system, and disks and media mounted
// where the desktop mounts them (under /media, /run/media, /mnt, /Volumes or the home folder),
// never a pseudo file system such as proc or tmpfs.
bool offeredAsDrive(const VolumeFacts& volume, const QString& homeFolder);

// The drive of those given that holds a path: on Windows its letter; elsewhere the drive whose
// root is the longest leading part of the path.
QString driveOf(const QString& path, const QStringList& drives);

// The folder at the top of a drive: "C:\" on Windows, the volume's root path elsewhere.
QString driveRoot(const QString& drive);

// The drive the lists fall back to when one cannot be used: C on Windows, the root file
// system elsewhere.
QString fallbackDrive();

// A file's path from its folder's path and its name: the folder, the platform's separator
// unless the folder already ends in one (as a root does), then the name.
QString pathInFolder(const QString& folder, const QString& name);

}  // namespace platform::forms
