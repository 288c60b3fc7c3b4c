/*
 * Shows a help subject for each subject button. The constructor lays out the buttons in an upper
 * frame and the subject line and body box in a lower one. A subject button passes its own
 * HelpSubject to showSubject, which replaces both title and body, so nothing of the subject shown
 * before remains. The other two buttons leave the window: one for the main window, one for the
 * about window.
 */
#include "ui/help/HelpWindow.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/Colours.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "ui/help/HelpTexts.h"
#include "ui/help/LockedTextBox.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

}  // namespace

HelpWindow::HelpWindow(platform::forms::FormRegistry& registry, platform::System& system)
    : Form(registry, windows::help, system) {
    setUpWindow(QStringLiteral("Help in Morvick Viewer V3.0"), 5040, 5040, programIcon());

    Frame1 = addFrame(this, QStringLiteral("Frame1"), twipsRect(0, 0, 5055, 1575));

    // The buttons stand in columns at 120, 1320, 2520 and 3720 and in rows at 240, 600 and 960.
    // Rows are 360 apart but buttons 375 high, so neighbours overlap by 15 twips and leave no gap.
    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Main Menu"),
                         twipsRect(120, 240, 1095, 375));
    Command2 = addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Config"),
                         twipsRect(120, 600, 1095, 375));
    Command4 = addButton(Frame1, QStringLiteral("Command4"), QStringLiteral("Scan Mode"),
                         twipsRect(1320, 240, 1095, 375));
    Command5 = addButton(Frame1, QStringLiteral("Command5"), QStringLiteral("All Links"),
                         twipsRect(1320, 600, 1095, 375));
    Command6 = addButton(Frame1, QStringLiteral("Command6"), QStringLiteral("Updates"),
                         twipsRect(1320, 960, 1095, 375));
    Command7 = addButton(Frame1, QStringLiteral("Command7"), QStringLiteral("Link Menu"),
                         twipsRect(2520, 240, 1095, 375));
    Command8 = addButton(Frame1, QStringLiteral("Command8"), QStringLiteral("Update Now"),
                         twipsRect(2520, 600, 1095, 375));
    Command11 = addButton(Frame1, QStringLiteral("Command11"), QStringLiteral("About"),
                          twipsRect(3720, 600, 1215, 375));
    Command12 = addButton(Frame1, QStringLiteral("Command12"), QStringLiteral("Back to Main"),
                          twipsRect(3720, 960, 1215, 375));

    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    onClick(Command4, [this] { Command4_Click(); });
    onClick(Command5, [this] { Command5_Click(); });
    onClick(Command6, [this] { Command6_Click(); });
    onClick(Command7, [this] { Command7_Click(); });
    onClick(Command8, [this] { Command8_Click(); });
    onClick(Command11, [this] { Command11_Click(); });
    onClick(Command12, [this] { Command12_Click(); });

    // Starts 15 twips above the lower edge of Frame1 at 1575, so that the two frames meet without
    // a gap.
    Frame2 = addFrame(this, QStringLiteral("Frame2"), twipsRect(0, 1560, 5055, 3495));

    Text2 = new QLineEdit(QStringLiteral("Subject :"), Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(twipsRect(120, 240, 735, 285));
    Text2->setReadOnly(true);
    Text2->setFrame(false);  // it serves as a caption
    // With the cursor at the start, a caption too wide for the box shows its beginning and not its
    // end.
    Text2->setCursorPosition(0);
    Text2->setAccessibleName(Text2->text());
    platform::forms::fixBackground(*Text2, QPalette::Base, QColor(192, 192, 192));

    // Empty until showSubject gives it a title, while the body box starts with kLoadText.
    Text3 = new QLineEdit(Frame2);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setGeometry(twipsRect(840, 240, 4095, 285));
    Text3->setReadOnly(true);
    // Its caption beside it is a text box too: the two are told apart by what each holds.
    Text3->setAccessibleName(QStringLiteral("Chosen subject"));

    Text1 = new LockedTextBox(Frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(120, 600, 4815, 2775));
    Text1->setAccessibleName(QStringLiteral("Help text"));
    Text1->setText(help::kLoadText);
}

void HelpWindow::Form_Load() {
    centreOnScreen();
}

// An unload that did not start at the "Back to Main" button ends in the same BackToMain call as
// that button.
void HelpWindow::Form_Unload() {
    registry().BackToMain(this);
}

// The subject needs at least one piece, because front() on an empty list is undefined. The
// blanksBefore of the first piece is not used, as nothing stands before it.
void HelpWindow::showSubject(const help::HelpSubject& subject) {
    Text3->setText(subject.title);
    // The text is built in the box itself: each piece goes after what the box holds by then.
    Text1->setText(subject.pieces.front().text);
    for (qsizetype i = 1; i < subject.pieces.size(); ++i) {
        const help::HelpPiece& piece = subject.pieces[i];
        // Relies on the box giving its text back exactly as set, blanks and line ends included.
        // With "A" in the box, a piece of 2 blanks and "B" makes it "A", two blanks, "B"; a piece
        // of 0 blanks joins on directly.
        Text1->setText(Text1->text() + QString(piece.blanksBefore, u' ') + piece.text);
    }
}

void HelpWindow::Command1_Click() {
    showSubject(help::kMainMenu);
}

void HelpWindow::Command2_Click() {
    showSubject(help::kConfig);
}

void HelpWindow::Command4_Click() {
    showSubject(help::kScanMode);
}

void HelpWindow::Command5_Click() {
    showSubject(help::kAllLinks);
}

void HelpWindow::Command6_Click() {
    showSubject(help::kUpdates);
}

void HelpWindow::Command7_Click() {
    showSubject(help::kLinkMenu);
}

void HelpWindow::Command8_Click() {
    showSubject(help::kUpdateNow);
}

void HelpWindow::Command11_Click() {
    // The unload shows the main window again; the about window then comes up in front of it.
    registry().unload(this);
    registry().show(windows::about);
}

void HelpWindow::Command12_Click() {
    registry().BackToMain(this);
}

}  // namespace ui
