#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace platform {

// What a path names, as far as a look at it tells without opening it: a FIFO or a device is
// never opened.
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

// Follows symbolic links, as the measuring of a link's file does. The path is its stored bytes.
PathState pathState(QByteArrayView path);

}  // namespace platform
