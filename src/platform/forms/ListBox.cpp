#include "platform/forms/ListBox.h"

#include <QMouseEvent>
#include <QScopedValueRollback>

#include "platform/forms/HandlerScope.h"

namespace platform::forms {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Every entry is one line of text: the view need not measure them one by one.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) { selectionChanged(selected); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
}

void ListBox::AddItem(const QString& item) {
    addItem(item);
}

void ListBox::AddItems(const QStringList& items) {
    addItems(items);
}

void ListBox::Clear() {
    const QScopedValueRollback clearing(m_clearing, true);
    const QScopedValueRollback byCode(m_byCode, true);
    clear();
    m_chosen = QPersistentModelIndex();
}

QString ListBox::List(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry != nullptr ? entry->text() : QString();
}

int ListBox::ListIndex() const {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.front().row();
}

void ListBox::setListIndex(int index) {
    const QScopedValueRollback byCode(m_byCode, true);
    if (index < 0) {
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void ListBox::selectionChanged(const QItemSelection& selected) {
    if (m_restoring) {
        return;
    }
    const QModelIndexList now = selectionModel()->selectedIndexes();
    // While a handler's box is open a screen reader can still choose, but the list takes no
    // action then; and no one but the window's code leaves it without a choice.
    if (!m_byCode && (now.isEmpty() || HandlerScope::isWaitingForBox())) {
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
    QListWidget::mousePressEvent(event);
    // Clicking the chosen entry again is a click all the same, though the choice stays: after
    // its window set a button by other means, the operator picks that entry again this way.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        pressed.isValid() && pressed.row() == chosen && ListIndex() == chosen) {
        emit Click();
    }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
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
