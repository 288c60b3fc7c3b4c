#pragma once

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"
#include "store/SlotArray.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::forms {
class ListBox;
}

namespace ui {

// The Updates window: the updates the check passes logged, with the date and time stored with
// a chosen one; its file opens in the text viewer, and updates are removed one at a time.
class UpdatesWindow : public platform::forms::Form {
    Q_OBJECT
public:
    UpdatesWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                  platform::System& system);

    void Timer1_Timer();
    void List1_Click();
    void List1_DblClick();
    void Command1_Click();  // "View It"
    void Command2_Click();  // "Remove it"
    void Command3_Click();  // "Back to Main"

    int ListPending = 1;
    store::SlotArray<QString> LinkDesc;
    store::SlotArray<QString> LinkPath;

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void ReloadList();

    QFrame* Frame1;
    platform::forms::ListBox* List1;
    QLabel* Label2;  // date
    QLabel* Label3;  // time
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QLabel* Label1;
    QLineEdit* Text1;  // the path box

    platform::forms::Timer& Timer1;
    platform::db::Recordset Data1;  // updates
};

}  // namespace ui
