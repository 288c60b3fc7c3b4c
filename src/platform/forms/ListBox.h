#pragma once

#include <QListWidget>
#include <QStringList>

namespace platform::forms {

// A list box: entries appended in order, never sorted; ListIndex is the chosen entry, -1 when
// none is. Click is raised on every change of the choice, by the user or by code, but not by
// Clear, and when the user clicks the entry already chosen; a double-click raises DblClick
// after the Click of the press that chose the entry.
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
    bool m_clearing = false;
};

}  // namespace platform::forms
