#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The file a text viewer is asked to show, looked at before any viewer starts, since a viewer
// started on its own tells nobody that it found nothing: the file's full path, with the links
// on the way followed, so that it stays the same file from any folder. Throws platform::Error
// saying why where the path names no file (a folder, nothing at all, a relative path that
// leads nowhere from the program's folder).
QString fileToView(const QString& path);

// Shows a file with the desktop's application for plain text, whatever the file's own type,
// so that nothing in it is ever run; an empty path starts the viewer alone. Where the desktop
// names no such application, the first of a few well-known text editors that is installed
// stands in. Throws platform::Error where no viewer starts.
void viewAsText(const QString& file);

// Starts a program on its own, apart from this one; throws platform::Error where it cannot.
void startDetached(const QString& program, const QStringList& arguments);

}  // namespace platform
