#pragma once

#include "ui/viewers/ViewerWindow.h"

namespace ui {

// The All Links window: every link's description, and the file of a chosen one opened in the
// text viewer. It only reads the store.
class AllLinksWindow : public ViewerWindow {
    Q_OBJECT
public:
    AllLinksWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                   platform::System& system);

    void List1_Click();
    void Command1_Click();  // "View it"
    void Command4_Click();  // "Back to Main"

protected:
    void clearChoice() override;

private:
    QLineEdit* const path_txt = m_pathBox;
    QPushButton* Command1;
    QPushButton* Command4;
};

}  // namespace ui
