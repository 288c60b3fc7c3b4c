#pragma once

#include <QString>
#include <QTimer>

#include "ui/settings/WindowOver.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace watch {
class WatchStatus;
}

namespace ui {

// How the links are watched between passes, as the watch sees them now: how many at once and
// in how many folders, how many polled and why, how many missing, unreadable or not a file,
// with the first few of each by description and path. It follows the watch while it is open.
// "Back" and the close box return to the window it was opened from.
class LinkHealthWindow : public WindowOver {
    Q_OBJECT
public:
    LinkHealthWindow(platform::forms::FormRegistry& registry, platform::System& system,
                     watch::WatchStatus& status);

    void Back_Click();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void showHealth();

    watch::WatchStatus& m_status;
    QLabel* m_state;
    QTreeWidget* m_health;
    QPushButton* m_back;
    // The watch may move many times a second; the window follows it a few times a second.
    QTimer m_follow;
};

}  // namespace ui
