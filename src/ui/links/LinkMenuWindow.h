#pragma once

#include <QString>

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"
#include "store/ShownRecord.h"
#include "store/SlotArray.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::forms {
class DriveList;
class FileList;
class FolderList;
class ListBox;
}  // namespace platform::forms

namespace ui {

// The Link Menu: its list page lists every link by description, shows the chosen link's path,
// edits its description and deletes it; its picker page makes a new link to a file chosen by
// drive, folder and name.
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

    // The picker page.
    void Command6_Click();  // "Make a new link", on the list page
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command3_Click();  // "Make new Link"
    void Command4_Click();  // "Back"

    // 1: the list is loaded on the next tick; 2: loaded or given up.
    int ListPending = 1;
    store::SlotArray<QString> LinkDesc;
    store::SlotArray<QString> LinkPath;

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void buildListPage();
    void buildPickerPage();
    void reloadList();
    // After another program's change: says what it did and lists the links as they stand.
    void showStoredList(store::Since since, const QString& notDone);
    void showListPage();
    void pointFileList();
    void driveCannotBeRead();
    // The path of the file chosen for a new link; empty, after telling the operator why, when
    // no link can be made to it.
    QString chosenFilePath();
    void saveNewLink();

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

    QFrame* Frame3 = nullptr;  // the picker page
    platform::forms::DriveList* Drive1 = nullptr;
    platform::forms::FolderList* Dir1 = nullptr;
    platform::forms::FileList* File1 = nullptr;
    QLabel* Label3 = nullptr;         // "Description. Max 50 charts"
    QLineEdit* Text2 = nullptr;       // the description box
    QPushButton* Command3 = nullptr;  // "Make new Link"
    QPushButton* Command4 = nullptr;  // "Back"

    platform::forms::Timer& Timer1;
    platform::db::Recordset Data1;  // link

    // The link the operator last clicked in the list, while the list still stands as it was
    // then: "OK" and "Delete Link" act on this link and no other.
    store::ShownRecord m_picked;
    // Set while the lists fall back to the fallback drive, which is tried once.
    bool m_fallingBack = false;
};

}  // namespace ui
