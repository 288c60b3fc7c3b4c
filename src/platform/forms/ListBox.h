#pragma once

#include <QListWidget>
#include <QPersistentModelIndex>
#include <QStringList>

namespace platform::forms {

// A list box: entries appended in order, never sorted; ListIndex is the chosen entry, -1 when
// none is. Click is raised on every change of the choice, by the user or by code, but not by
// Clear, and when the user clicks the entry already chosen; a double-click raises DblClick
// after the Click of the press that chose the entry. Only code leaves the list without a
// choice: a click, drag or key on no entry, or a screen reader's clearing, keeps the one made.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void AddItem(const QString& item);
    // Appends many entries at once, as a list reload does.
    void AddItems(const QStringList& items);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;

    int ListIndex() const;
    void setListIndex(int index);

signals:
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void selectionChanged(const QItemSelection& selected);

    // The entry chosen as of the last Click, to come back to when a change is refused.
    QPersistentModelIndex m_chosen;
    bool m_byCode = false;
    bool m_clearing = false;
    bool m_restoring = false;
};

}  // namespace platform::forms
