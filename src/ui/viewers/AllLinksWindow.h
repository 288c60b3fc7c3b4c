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

// The All Links window: every link's description, and the file of a chosen one opened in the
// text viewer. It only reads the store.
class AllLinksWindow : public platform::forms::Form {
    Q_OBJECT
public:
    AllLinksWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                   platform::System& system);

    void Timer1_Timer();
    void List1_Click();
    void List1_DblClick();
    void Command1_Click();  // "View it"
    void Command4_Click();  // "Back to Main"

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
    QLabel* Label1;
    QLineEdit* path_txt;
    QPushButton* Command1;
    QPushButton* Command4;

    platform::forms::Timer& Timer1;
    platform::db::Recordset Data1;  // link
};

}  // namespace ui
