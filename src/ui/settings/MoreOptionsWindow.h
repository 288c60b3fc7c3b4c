#pragma once

#include <QString>
#include <vector>

#include "store/MoreOptions.h"
#include "ui/settings/WindowOver.h"

class QCheckBox;
class QFrame;
class QPushButton;
class QSpinBox;
class QWidget;

namespace platform::db {
class Database;
}

namespace watch {
class WatchStatus;
}

namespace ui {

// The options of the program's own, beyond the settings window's three: every option of the
// registry, under its group's heading, read afresh from the store each time the window opens.
// "Save" writes them all and returns, "Back" and the close box return without writing, to the
// window it was opened from. The group of the watch between passes leads to the link health.
class MoreOptionsWindow : public WindowOver {
    Q_OBJECT
public:
    MoreOptionsWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                      platform::System& system, watch::WatchStatus& watchStatus);

    void Save_Click();
    void Back_Click();
    void LinkHealth_Click();

protected:
    void Form_Load() override;

private:
    struct Control {
        const store::MoreOption* option = nullptr;
        QCheckBox* onOff = nullptr;
        QSpinBox* number = nullptr;
    };

    // Lays out the group at the place given (from 1), its heading and its options from the top
    // given; returns where the next one begins.
    int addGroup(const QString& heading, qsizetype place, int top);
    void addOption(QFrame* group, const store::MoreOption& option, int top);
    void readOptions();
    void showValues(const store::MoreOptionValues& values);

    void tellTheWatch(const std::vector<std::pair<const store::MoreOption*, qint64>>& saved);

    platform::db::Database& m_db;
    watch::WatchStatus& m_watchStatus;
    std::vector<Control> m_controls;
    QPushButton* m_save;
    QPushButton* m_back;
};

// Opens the "More options" window from the window given, which hides until it returns.
void showMoreOptions(platform::forms::FormRegistry& windows, platform::forms::Form& from);

}  // namespace ui
