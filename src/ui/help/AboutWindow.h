#pragma once

#include <array>

#include "platform/forms/Form.h"

class QFrame;
class QLabel;
class QPushButton;

namespace ui {

class LockedTextBox;

// The about window: why the program exists and how it works, with the maker's credits and
// contact lines. It is reached from the help window and leads back to it.
class AboutWindow : public platform::forms::Form {
    Q_OBJECT
public:
    AboutWindow(platform::forms::FormRegistry& registry, platform::System& system);

    void Command1_Click();  // "Back to Main"
    // Unloads this window, then shows the help window, which loads afresh.
    void BackToHelp();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    QFrame* Frame2;
    QLabel* Image1;
    std::array<QLabel*, 4> lbltxt{};
    QLabel* picIcon;
    QPushButton* Command1;
    LockedTextBox* Text1;
};

}  // namespace ui
