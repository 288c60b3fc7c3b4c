#pragma once

#include "ui/viewers/KeptTextView.h"
#include "ui/viewers/ViewerWindow.h"

namespace ui {

// The Updates window: the updates the check passes logged, with the date and time stored with
// a chosen one; its file opens in the text viewer, and updates are removed one at a time.
class UpdatesWindow : public ViewerWindow {
    Q_OBJECT
public:
    UpdatesWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                  platform::System& system);

    void List1_Click();
    void Command1_Click();  // "View It"
    void Command2_Click();  // "Remove it"
    void Command3_Click();  // "Back to Main"

protected:
    void Form_Load() override;
    void clearChoice() override;

private:
    QLabel* addStampLabel(const QString& name, const QString& caption, int top);
    void showKeptText();

    QLineEdit* const Text1 = m_pathBox;
    QLabel* Label2;  // date
    QLabel* Label3;  // time
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    // Below the designed controls, with the room for it, while updates keep their text.
    KeptTextView m_kept;
    bool m_keepingText = false;
};

}  // namespace ui
