#pragma once

#include <QIcon>
#include <vector>

#include "platform/forms/ListBox.h"

namespace platform::forms {

// A folder list as the classic one shows it: the folders from the root down to the current
// one, each open and indented one step further, then the current folder's subfolders. A
// double-click or Enter opens an entry, which makes it the Path. Setting the Path, by the user
// or by code, raises Change; a folder that cannot be read leaves the list as it was. As every
// list box, it keeps its chosen entry through a click on no entry.
class FolderList : public ListBox {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // The current folder, with the platform's separators, ending in one only at a root.
    const QString& Path() const { return m_path; }
    // Throws platform::Error when the folder cannot be read.
    void setPath(const QString& path);
    // The drive's current folder: the one the program started in when it lies on that drive,
    // the drive's root otherwise.
    void setPathToDrive(const QString& drive);

    // The folder an entry stands for.
    QString entryPath(int row) const;

signals:
    void Change();

protected:
    QVariant entryData(int row, int role) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One row of the list: a folder and how deep it sits.
    struct Entry {
        QString path;
        int depth;
        bool isOpen;  // a folder from the root down to the current one
    };

    void list(const QString& folder, const QStringList& subfolders);
    // As the user opens an entry: a handler of the window the list is in.
    void open(int row);

    std::vector<Entry> m_entries;
    QIcon m_openIcon;
    QIcon m_closedIcon;
    QString m_path;
    QString m_startFolder;
    QString m_startDrive;
};

}  // namespace platform::forms
