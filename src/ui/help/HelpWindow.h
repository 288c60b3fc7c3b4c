#pragma once

#include "platform/forms/Form.h"

class QFrame;
class QLineEdit;
class QPushButton;

namespace ui {

class LockedTextBox;
namespace help {
struct HelpSubject;
}

// The help window: a button for each subject, whose title and text it then shows. Its buttons
// named after the program's commands only show help; none of them is the default button.
class HelpWindow : public platform::forms::Form {
    Q_OBJECT
public:
    HelpWindow(platform::forms::FormRegistry& registry, platform::System& system);

    void Command1_Click();   // "Main Menu"
    void Command2_Click();   // "Config"
    void Command4_Click();   // "Scan Mode"
    void Command5_Click();   // "All Links"
    void Command6_Click();   // "Updates"
    void Command7_Click();   // "Link Menu"
    void Command8_Click();   // "Update Now"
    void Command11_Click();  // "About"
    void Command12_Click();  // "Back to Main"

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void showSubject(const help::HelpSubject& subject);

    QFrame* Frame1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command11;
    QPushButton* Command12;
    QFrame* Frame2;
    QLineEdit* Text2;      // "Subject :"
    QLineEdit* Text3;      // the subject's title
    LockedTextBox* Text1;  // the subject's text
};

}  // namespace ui
