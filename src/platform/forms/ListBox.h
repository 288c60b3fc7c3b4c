#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariant>

#include "platform/TextColumn.h"

namespace platform::forms {

// A list box: entries appended in order, never sorted; ListIndex is the chosen entry, -1 when
// none is. Click is raised on every change of the choice, by the user or by code, but not by
// Clear, and when the user clicks the entry already chosen; a double-click raises DblClick
// after the Click of the press that chose the entry. Only code leaves the list without a
// choice: a click, drag or key on no entry, or a screen reader's clearing, keeps the one made.
//
// The entries are a column of texts behind the view, not one item object each, so that a list of
// a million entries fills and clears at the cost of its texts alone.
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    void AddItem(const QString& item);
    // Appends many entries at once, as a list reload does.
    void AddItems(const QStringList& items);
    void AddItems(const platform::TextColumn& items);
    // Takes the entry out; those after it move up. A chosen entry taken out leaves the list
    // without a choice, and raises no Click, as Clear does.
    void RemoveItem(int index);
    // Gives the entry another text, in place.
    void setList(int index, QByteArrayView utf8);
    // Leaves no entry chosen or current, with the first entries shown, as a list refilled is; no
    // Click.
    void forgetChoice();
    void Clear();
    int ListCount() const;
    QString List(int index) const;

    int ListIndex() const;
    void setListIndex(int index);

signals:
    void Click();
    void DblClick();

protected:
    // What an entry gives for a role besides its text (an icon, say): nothing unless a kind of
    // list says otherwise.
    virtual QVariant entryData(int row, int role) const;

    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    class Entries;

    void selectionChanged(const QItemSelection& selected);

    Entries* m_entries;
    // The entry chosen as of the last Click, to come back to when a change is refused.
    QPersistentModelIndex m_chosen;
    bool m_byCode = false;
    bool m_clearing = false;
    bool m_restoring = false;
};

}  // namespace platform::forms
