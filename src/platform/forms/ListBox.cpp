#include "platform/forms/ListBox.h"

#include <QMouseEvent>

namespace platform::forms {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Every entry is one line of text: the view need not measure them one by one.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_clearing) {
            emit Click();
        }
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
}

void ListBox::AddItem(const QString& item) {
    addItem(item);
}

void ListBox::AddItems(const QStringList& items) {
    addItems(items);
}

void ListBox::Clear() {
    m_clearing = true;
    clear();
    m_clearing = false;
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
    if (index < 0) {
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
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
    // does not leave the list without a choice.
    if (command.testFlag(QItemSelectionModel::Deselect) ||
        command.testFlag(QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

}  // namespace platform::forms
