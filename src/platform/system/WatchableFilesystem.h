#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// The name of the folder's filesystem where a watch on it is accepted but tells nothing of what
// other machines or a userspace server do behind it: network filesystems (NFS, SMB/CIFS, AFS,
// Ceph, 9p, ...), FUSE and overlay. Empty for a local filesystem, and where it cannot be told.
std::optional<QString> filesystemWatchesCannotSee(QByteArrayView folder);

}  // namespace platform
