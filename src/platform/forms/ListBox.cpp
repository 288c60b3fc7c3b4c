#include "platform/forms/ListBox.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include "platform/forms/Dispatcher.h"

namespace platform::forms {

// The texts of the entries, in order; any other role is the list's to answer.
class ListBox::Entries : public QAbstractListModel {
public:
    explicit Entries(ListBox& list) : QAbstractListModel(&list), m_list(list) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_texts.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return m_texts.at(index.row());
        }
        return m_list.entryData(index.row(), role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    const platform::TextColumn& texts() const { return m_texts; }

    void append(const platform::TextColumn& texts) {
        if (texts.isEmpty()) {
            return;
        }
        const auto first = static_cast<int>(m_texts.size());
        beginInsertRows({}, first, first + static_cast<int>(texts.size()) - 1);
        // A first batch shares the caller's texts instead of copying them.
        if (m_texts.isEmpty()) {
            m_texts = texts;
        } else {
            m_texts.appendFrom(texts, 0);
        }
        endInsertRows();
    }

    void remove(int row) {
        beginRemoveRows({}, row, row);
        m_texts.removeAt(row);
        endRemoveRows();
    }

    void replace(int row, QByteArrayView utf8) {
        m_texts.replace(row, utf8);
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }

    void clear() {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }

private:
    ListBox& m_list;
    platform::TextColumn m_texts;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), m_entries(new Entries(*this)) {
    setModel(m_entries);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every entry is one line of text: the view need not measure them one by one.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { selectionChanged(selected); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
}

ListBox::~ListBox() = default;

QVariant ListBox::entryData(int /*row*/, int /*role*/) const {
    return {};
}

void ListBox::AddItem(const QString& item) {
    platform::TextColumn entry;
    entry.append(item);
    m_entries->append(entry);
}

void ListBox::AddItems(const QStringList& items) {
    m_entries->append(platform::TextColumn(items));
}

void ListBox::AddItems(const platform::TextColumn& items) {
    m_entries->append(items);
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) {
        return;
    }
    const QScopedValueRollback clearing(m_clearing, true);
    const QScopedValueRollback byCode(m_byCode, true);
    // Else the view would choose the entry that takes its place.
    if (selectionModel()->currentIndex().row() == index || ListIndex() == index) {
        selectionModel()->clear();
        m_chosen = QPersistentModelIndex();
    }
    m_entries->remove(index);
}

void ListBox::setList(int index, QByteArrayView utf8) {
    if (index >= 0 && index < ListCount()) {
        m_entries->replace(index, utf8);
    }
}

void ListBox::forgetChoice() {
    {
        const QScopedValueRollback clearing(m_clearing, true);
        const QScopedValueRollback byCode(m_byCode, true);
        selectionModel()->clear();
        m_chosen = QPersistentModelIndex();
    }
    scrollToTop();
}

void ListBox::Clear() {
    const QScopedValueRollback clearing(m_clearing, true);
    const QScopedValueRollback byCode(m_byCode, true);
    m_entries->clear();
    m_chosen = QPersistentModelIndex();
}

int ListBox::ListCount() const {
    return static_cast<int>(m_entries->texts().size());
}

QString ListBox::List(int index) const {
    return index >= 0 && index < ListCount() ? m_entries->texts().at(index) : QString();
}

int ListBox::ListIndex() const {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.front().row();
}

void ListBox::setListIndex(int index) {
    const QScopedValueRollback byCode(m_byCode, true);
    // No entry (an index of -1) leaves the list without a choice.
    selectionModel()->setCurrentIndex(m_entries->index(index), QItemSelectionModel::ClearAndSelect);
}

void ListBox::selectionChanged(const QItemSelection& selected) {
    if (m_restoring) {
        return;
    }
    const QModelIndexList now = selectionModel()->selectedIndexes();
    // While a handler's box is open a screen reader can still choose, but the list takes no
    // action then; and no one but the window's code leaves it without a choice.
    if (!m_byCode && (now.isEmpty() || verdict(Entry::Choice) == Verdict::Refuse)) {
        const QScopedValueRollback restoring(m_restoring, true);
        if (m_chosen.isValid()) {
            setCurrentIndex(m_chosen);
            selectionModel()->select(m_chosen, QItemSelectionModel::ClearAndSelect);
        } else {
            clearSelection();
        }
        return;
    }
    // A screen reader adds its choice to the one there was: the newer one is kept.
    const QModelIndex choice = selected.isEmpty() ? (now.isEmpty() ? QModelIndex() : now.front())
                                                  : selected.indexes().front();
    if (now.size() > 1) {
        const QScopedValueRollback restoring(m_restoring, true);
        selectionModel()->select(choice, QItemSelectionModel::ClearAndSelect);
    }
    m_chosen = choice;
    if (!m_clearing) {
        emit Click();
    }
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const int chosen = ListIndex();
    const QModelIndex pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
    // Clicking the chosen entry again is a click all the same, though the choice stays: after
    // its window set a button by other means, the operator picks that entry again this way.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        pressed.isValid() && pressed.row() == chosen && ListIndex() == chosen) {
        emit Click();
    }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    // Once an entry is chosen one stays chosen, as in a classic list box: a control-click
    // does not leave the list without a choice, and a press, drag or release on no entry,
    // below the entries, changes nothing.
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect) ||
        command.testFlag(QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

}  // namespace platform::forms
