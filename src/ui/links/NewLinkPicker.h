#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::db {
class Recordset;
}

namespace platform::forms {
class DriveList;
class FileList;
class FolderList;
class Form;
}  // namespace platform::forms

namespace platform {
class System;
}

namespace ui {

// The picker page of the Link Menu: a new link to a file chosen by drive, folder and name. It
// builds its page, Frame3, in the window, runs its controls' handlers as the window's, and
// adds the link through the window's record set of links.
class NewLinkPicker {
public:
    // `leave` takes the window back to its list page, saying whether a new link was tried,
    // so that the list is loaded again.
    NewLinkPicker(platform::forms::Form& window, platform::db::Recordset& links, const QRect& place,
                  std::function<void(bool linkAdded)> leave);

    // The page in place of the list page, with an empty description that has the focus.
    void showPage();
    void hidePage();
    // Once the window has ordered its controls by place at its load.
    void orderTabs();

    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command3_Click();  // "Make new Link"
    void Command4_Click();  // "Back"

private:
    platform::System& system() const;
    void pointFileList();
    void driveCannotBeRead();
    // The path of the file chosen for a new link; empty, after telling the operator why, when
    // no link can be made to it.
    QString chosenFilePath();
    void saveNewLink();

    platform::forms::Form& m_window;
    platform::db::Recordset& Data1;  // link, the window's
    std::function<void(bool)> m_leave;

    QFrame* Frame3 = nullptr;  // the page
    platform::forms::DriveList* Drive1 = nullptr;
    platform::forms::FolderList* Dir1 = nullptr;
    platform::forms::FileList* File1 = nullptr;
    QLabel* Label3 = nullptr;         // "Description. Max 50 charts"
    QLineEdit* Text2 = nullptr;       // the description box
    QPushButton* Command3 = nullptr;  // "Make new Link"
    QPushButton* Command4 = nullptr;  // "Back"

    // Set while the lists fall back to the fallback drive, which is tried once.
    bool m_fallingBack = false;
};

}  // namespace ui
