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
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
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
        if (QDir(path).isRoot() || parent == path) {
            return chain;
        }
        path = parent;
    }
}

}  // namespace

FolderList::FolderList(QWidget* parent) : ListBox(parent) {
    setItemDelegate(new IndentedEntries(this));
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* entry) { open(row(entry)); });

    m_startFolder = folderPath(QDir::currentPath());
    m_startDrive = driveOf(m_startFolder, drives());
    try {
        list(m_startFolder, subfoldersOf(m_startFolder));
    } catch (const Error&) {
        // The program started in a folder it cannot read: the list starts empty there.
        m_path = m_startFolder;
    }
}

void FolderList::setPath(const QString& path) {
    const QString folder = folderPath(path);
    list(folder, subfoldersOf(folder));
    emit Change();
}

void FolderList::setPathToDrive(const QString& drive) {
    setPath(drive == m_startDrive ? m_startFolder : driveRoot(drive));
}

QString FolderList::entryPath(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry != nullptr ? entry->data(kPathRole).toString() : QString();
}

void FolderList::list(const QString& folder, const QStringList& subfolders) {
    const QStringList above = foldersDownTo(folder);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    Clear();
    for (qsizetype depth = 0; depth < above.size(); ++depth) {
        const QString& path = above[depth];
        const QString name =
            depth == 0 ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        auto* entry = new QListWidgetItem(open, name, this);
        entry->setData(kPathRole, QDir::toNativeSeparators(path));
        entry->setData(kDepthRole, static_cast<int>(depth));
    }
    const auto subfolderDepth = static_cast<int>(above.size());
    for (const QString& name : subfolders) {
        auto* entry = new QListWidgetItem(closed, name, this);
        entry->setData(kPathRole, pathInFolder(folder, name));
        entry->setData(kDepthRole, subfolderDepth);
    }
    m_path = folder;
    setListIndex(static_cast<int>(above.size()) - 1);
}

void FolderList::open(int row) {
    const QString target = entryPath(row);
    if (target.isEmpty()) {
        return;
    }
    const auto steps = [this, &target] { setPath(target); };
    if (auto* form = qobject_cast<Form*>(window())) {
        form->runHandler(QStringLiteral("Opening the folder \"%1\"").arg(item(row)->text()), steps);
        return;
    }
    try {
        steps();
    } catch (const Error&) {
        // Outside a window of the program there is no one to tell: the list stays as it was.
    }
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        open(currentRow());
        event->accept();
        return;
    }
    ListBox::keyPressEvent(event);
}

}  // namespace platform::forms
