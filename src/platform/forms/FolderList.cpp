/*
 * Shows a folder's chain of parents and its subfolders as indented rows, and moves to another
 * folder when a row is opened. The base list box holds the names, while m_entries holds a path,
 * depth and open state for each row, so the two must stay in step. Opening a row leads through
 * open and setPath to list, which rebuilds both and selects the current folder. The subfolders are
 * read before anything is cleared, so a failed read changes nothing.
 */
#include "platform/forms/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "platform/Error.h"
#include "platform/forms/FolderContents.h"
#include "platform/forms/Form.h"
#include "platform/forms/Volumes.h"

namespace platform::forms {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 8;

// Each entry drawn one step further in for each folder above it.
class IndentedEntries : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves, so the right edge stays put; depth 2 starts 16 pixels in.
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width grows by the same indent, or deep entries would report too little room for
        // their text.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index) {
        return index.data(kDepthRole).toInt() * kIndentPixels;
    }
};

// The folders from the root down to the given one, with '/' separators.
QStringList foldersDownTo(const QString& folder) {
    QStringList chain;
    QString path = QDir::fromNativeSeparators(folder);
    while (true) {
        chain.prepend(path);
        const QString parent = QFileInfo(path).path();
        // "/usr/lib" gives "/", "/usr", "/usr/lib". The second test ends the loop for a path that
        // is its own parent without counting as a root.
        if (QDir(path).isRoot() || parent == path) {
            return chain;
        }
        path = parent;
    }
}

}  // namespace

FolderList::FolderList(QWidget* parent) : ListBox(parent) {
    setItemDelegate(new IndentedEntries(this));
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& entry) { open(entry.row()); });

    // Taken once here: setPathToDrive returns to this folder even if the program's current folder
    // changes later.
    m_startFolder = folderPath(QDir::currentPath());
    m_startDrive = driveOf(m_startFolder, drives());
    try {
        // Calls list rather than setPath, so the first listing raises no Change.
        list(m_startFolder, subfoldersOf(m_startFolder));
    } catch (const Error&) {
        // The program started in a folder it cannot read: the list starts empty there.
        m_path = m_startFolder;
    }
}

void FolderList::setPath(const QString& path) {
    const QString folder = folderPath(path);
    // The argument is evaluated before list runs, so an unreadable folder throws while the old
    // rows are intact, and Change is not raised.
    list(folder, subfoldersOf(folder));
    emit Change();
}

void FolderList::setPathToDrive(const QString& drive) {
    setPath(drive == m_startDrive ? m_startFolder : driveRoot(drive));
}

QString FolderList::entryPath(int row) const {
    // A row outside the list, such as -1 for no choice, gives an empty path, which open takes as
    // nothing to do.
    return row >= 0 && row < static_cast<int>(m_entries.size())
               ? m_entries[static_cast<std::size_t>(row)].path
               : QString();
}

QVariant FolderList::entryData(int row, int role) const {
    // There is no range check: the row must have its record in m_entries.
    const Entry& entry = m_entries[static_cast<std::size_t>(row)];
    switch (role) {
        case Qt::DecorationRole:
            return entry.isOpen ? m_openIcon : m_closedIcon;
        case kPathRole:
            return entry.path;
        case kDepthRole:
            return entry.depth;
        default:
            return {};
    }
}

void FolderList::list(const QString& folder, const QStringList& subfolders) {
    const QStringList above = foldersDownTo(folder);
    m_openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    m_closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    Clear();
    std::vector<Entry> entries;
    QStringList names;
    for (qsizetype depth = 0; depth < above.size(); ++depth) {
        const QString& path = above[depth];
        // A root has no file name part, so it is shown by its whole path.
        names << (depth == 0 ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName());
        entries.push_back({QDir::toNativeSeparators(path), static_cast<int>(depth), true});
    }
    // Under "/usr/lib" the chain takes depths 0 to 2 and the subfolders share depth 3.
    const auto subfolderDepth = static_cast<int>(above.size());
    for (const QString& name : subfolders) {
        names << name;
        entries.push_back({pathInFolder(folder, name), subfolderDepth, false});
    }
    // The records go in before the names, because entryData looks up a row's record as soon as the
    // row is asked about.
    m_entries = std::move(entries);
    AddItems(names);
    m_path = folder;
    // The last row of the chain is the current folder: row 2 for a chain of three.
    setListIndex(static_cast<int>(above.size()) - 1);
}

void FolderList::open(int row) {
    const QString target = entryPath(row);
    if (target.isEmpty()) {
        return;
    }
    const auto steps = [this, &target] { setPath(target); };
    // In a Form, a folder that cannot be read is reported in a message box that names the entry.
    if (auto* form = qobject_cast<Form*>(window())) {
        form->runHandler(QStringLiteral("Opening the folder \"%1\"").arg(List(row)), steps);
        return;
    }
    try {
        steps();
    } catch (const Error&) {
        // Outside a window of the program there is no one to tell: the list stays as it was.
    }
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    // Enter is accepted here because a Form that received it would press its focused or default
    // button instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        open(currentIndex().row());
        event->accept();
        return;
    }
    ListBox::keyPressEvent(event);
}

}  // namespace platform::forms
