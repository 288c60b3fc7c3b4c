#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// What one stat() of a file tells: its length in bytes and the moment it last changed. The
// pass takes every fact of a file from that one call, so a fact it needs more of (the device,
// the inode, the change in nanoseconds) is a field here, not a second look.
struct FileFacts {
    qint64 length = 0;
    qint64 modified = 0;  // seconds since 1970-01-01 UTC
    // Which file it is, and its last change to the nanosecond, from the same look.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;  // nanoseconds since 1970-01-01 UTC
};

// The facts of a file from one stat(); empty when the file is missing or is not a file. The path
// is its bytes as stored, UTF-8 as a rule: on systems whose names are bytes, any bytes name the
// file they spell. It makes no message and keeps no state, so many threads may look at files
// side by side.
std::optional<FileFacts> fileFacts(QByteArrayView storedPath);

// What a path names, as far as one stat() tells without opening it: a FIFO or a device is never
// opened.
enum class PathKind : quint8 {
    File,
    Missing,     // no such entry, or a folder on the way is none
    Unreadable,  // the look was refused: no permission on a folder, a loop of links, too long
    NotAFile,    // a folder, a FIFO, a device, a socket
};

struct PathState {
    PathKind kind = PathKind::Missing;
    qint64 length = 0;  // for a file
};

// The same one stat() as fileFacts, which follows symbolic links, told by what the path names.
PathState pathState(QByteArrayView storedPath);

// The length of a file in bytes, and the moment it last changed; each throws platform::Error,
// naming the file and the reason, when it is missing or not a file.
qint64 fileLength(const QString& path);
qint64 fileModified(const QString& path);

}  // namespace platform
