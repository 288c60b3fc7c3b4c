#pragma once

#include <array>

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ui {

// The settings window: shows the three options of the one record of `ops`, the check interval
// and whether updates pop the main window up and beep, and saves what is chosen.
class ConfigWindow : public platform::forms::Form {
    Q_OBJECT
public:
    ConfigWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                 platform::System& system);

    void Data1_Reposition();
    void Data1_Validate();
    void Command1_Click();  // "Save"
    void Command2_Click();  // "Back to Main"

    // The codes chosen in the window. Before the record is read they are empty, which is 0.
    double IntervalCode = 0;
    double PopupCode = 0;
    double BeepCode = 0;

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    QLabel* addHeading(const QString& name, const QString& caption, int left, int width);
    QFrame* addGroup(const QString& name, const QString& heading, int left, int width, int height);
    void addOption(QFrame* group, int number, const QString& caption, int top, int width,
                   double& code, double value, bool designed);

    QFrame* Frame1;
    QLabel* Label1;  // "Check Avery"
    QLabel* Label2;  // "Pop-up on Updates"
    QLabel* Label3;  // "Beep on Updates"
    QFrame* Frame2;  // interval
    QFrame* Frame3;  // pop-up
    QFrame* Frame4;  // beep
    // Option1 to Option11: the interval options, then "Yes" and "No" of pop-up and of beep.
    QRadioButton* Option(int number) const {
        return m_options[static_cast<std::size_t>(number - 1)];
    }
    std::array<QRadioButton*, 11> m_options{};
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* MoreOptions;  // "More options…", below the designed controls

    platform::db::Recordset Data1;  // ops
    QLabel* Data1Caption;           // the record set's caption, placed where nothing shows it
};

}  // namespace ui
