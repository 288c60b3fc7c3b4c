#pragma once

#include <QString>
#include <memory>

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"
#include "store/ReloadList.h"
#include "store/ShownRecord.h"
#include "store/SlotArray.h"
#include "ui/links/NewLinkPicker.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::forms {
class ListBox;
}

namespace ui {

// The Link Menu: its list page lists every link by description, shows the chosen link's path,
// edits its description and deletes it; its picker page (NewLinkPicker) makes a new link.
class LinkMenuWindow : public platform::forms::Form {
    Q_OBJECT
public:
    LinkMenuWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                   platform::System& system);

    // The list page.
    void Timer1_Timer();
    void List1_Click();
    void Command2_Click();  // "Edit Link"
    void Command5_Click();  // "OK"
    void Command1_Click();  // "Delete Link"
    void Command7_Click();  // "Back to Main"
    void Command6_Click();  // "Make a new link": the picker page

    // 1: the list is loaded on the next tick; 2: loaded or given up.
    int ListPending = 1;
    store::SlotArray LinkDesc;
    store::SlotArray LinkPath;

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void buildListPage();
    void reloadList();
    // The reload right after the record set changed the link last picked.
    void reloadAfter(store::Changed change);
    // After another program's change: says what it did and lists the links as they stand.
    void showStoredList(store::Since since, const QString& notDone);
    void showListPage();

    QFrame* Frame1 = nullptr;  // the list page
    QLabel* Label1 = nullptr;  // "All Links"
    platform::forms::ListBox* List1 = nullptr;
    QLabel* Label2 = nullptr;         // "Path :"
    QLineEdit* Text1 = nullptr;       // the path box
    QLabel* Label4 = nullptr;         // "Edit :"
    QLineEdit* Text7 = nullptr;       // the edit box
    QPushButton* Command1 = nullptr;  // "Delete Link"
    QPushButton* Command6 = nullptr;  // "Make a new link"
    QPushButton* Command2 = nullptr;  // "Edit Link"
    QPushButton* Command5 = nullptr;  // "OK"
    QPushButton* Command7 = nullptr;  // "Back to Main"

    // Made after the list page, which comes first in the window's order of controls.
    std::unique_ptr<NewLinkPicker> m_picker;

    platform::forms::Timer& Timer1;
    platform::db::Recordset Data1;  // link

    // The link the operator last clicked in the list, while the list still stands as it was
    // then: "OK" and "Delete Link" act on this link and no other.
    store::ShownRecord m_picked;
    store::Listed m_listed;
};

}  // namespace ui
