#include "platform/forms/FileList.h"

#include <QDir>

#include "platform/Error.h"
#include "platform/forms/FolderContents.h"

namespace platform::forms {

FileList::FileList(QWidget* parent) : ListBox(parent) {
    try {
        setPath(QDir::currentPath());
    } catch (const Error&) {
        // The program started in a folder it cannot read: the list starts empty.
    }
}

void FileList::setPath(const QString& folder) {
    const QString path = folderPath(folder);
    FolderFiles files = filesOf(path);
    Clear();
    AddItems(files.names);
    m_namesNotText = QSet<qsizetype>(files.namesNotText.cbegin(), files.namesNotText.cend());
    m_path = path;
}

QString FileList::FileName() const {
    const int chosen = ListIndex();
    return chosen >= 0 ? List(chosen) : QString();
}

}  // namespace platform::forms
