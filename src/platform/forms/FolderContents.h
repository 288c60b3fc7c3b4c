#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::forms {

// What the folder and file lists read of a folder, by name, hidden entries left out. Each
// throws platform::Error, naming the folder and the reason, when the folder cannot be read.

// A folder's path made absolute and clean, with the platform's separators: it ends in one only
// at a root.
QString folderPath(const QString& path);

// Throws unless the folder is there and can be read.
void requireReadableFolder(const QString& folder);

// The names of the folder's subfolders, in name order regardless of case.
QStringList subfoldersOf(const QString& folder);

// The plain files of one folder, as the file list shows them.
struct FolderFiles {
    QStringList names;  // in name order regardless of case
    // Rows whose name is not valid text in the system's encoding: they are listed, but no path
    // made from the name they show reaches that file.
    QList<qsizetype> namesNotText;
};

// The files of the folder, not its subfolders.
FolderFiles filesOf(const QString& folder);

}  // namespace platform::forms
