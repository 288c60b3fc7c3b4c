/*
 * Builds the about window and leads back from it to the help window. The constructor creates every
 * control and fills in the texts and pictures, so loading only has to centre the window. The
 * button and the unload event both go through BackToHelp.
 */
#include "ui/help/AboutWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/forms/Colours.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "ui/help/AboutText.h"
#include "ui/help/LockedTextBox.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

const QString kTitle = QStringLiteral("About Morvick Viewer V3.0");

}  // namespace

AboutWindow::AboutWindow(platform::forms::FormRegistry& registry, platform::System& system)
    : Form(registry, windows::about, system) {
    setUpWindow(kTitle, 6150, 4215, programIcon());

    Frame2 = addFrame(this, QStringLiteral("Frame2"), twipsRect(0, 0, 6135, 2295));

    Image1 = new QLabel(Frame2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(120, 120, 5895, 510));
    // Comes after setGeometry, because on a dense screen the picture is drawn for the size the
    // label has at this moment.
    showStretched(*Image1, pictures::banner);
    Image1->setAccessibleName(QStringLiteral("Morvick Viewer V3.0"));

    // Matched by index with the texts below, not listed from top to bottom: by their tops at 720,
    // 960, 1800 and 2040 the labels stand in the order 1, 2, 3, 0.
    const std::array<QRect, 4> places = {
        twipsRect(0, 2040, 6135, 195),
        twipsRect(0, 720, 6135, 195),
        twipsRect(0, 960, 6135, 855),
        twipsRect(120, 1800, 6135, 195),
    };
    const std::array<QString, 4> texts = about::labelTexts();
    for (std::size_t index = 0; index < lbltxt.size(); ++index) {
        // Transparent, so the frame shows through; the icon and the button stand over them.
        auto* label = new QLabel(texts[index], Frame2);
        label->setObjectName(QStringLiteral("lbltxt(%1)").arg(index));
        label->setGeometry(places[index]);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        lbltxt[index] = label;
    }

    // Created after the labels, since a later sibling is stacked above earlier ones: it reaches
    // from 960 to 1935 down, across the places of labels 2 and 3.
    picIcon = new QLabel(Frame2);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(twipsRect(240, 960, 855, 975));
    showStretched(*picIcon, pictures::program);
    picIcon->setAccessibleName(QStringLiteral("Morvick Viewer V3.0"));

    Command1 = new QPushButton(QStringLiteral("Back to Main"), Frame2);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(4920, 1800, 1095, 375));
    Command1->setAutoDefault(false);
    setDefaultButton(Command1);
    onClick(Command1, [this] { Command1_Click(); });

    Text1 = new LockedTextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Starts 15 twips above the frame's lower edge at 2295, so no gap shows between them, and ends
    // at 4215, the window's height.
    Text1->setGeometry(twipsRect(0, 2280, 6135, 1935));
    platform::forms::fixBackground(*Text1, QPalette::Base, QColor(192, 192, 192));
    // Narrow enough that each line of the text stands as it was written.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    Text1->setFont(narrow);
    Text1->setAccessibleName(QStringLiteral("About text"));
    Text1->setText(about::aboutText());
}

void AboutWindow::Form_Load() {
    centreOnScreen();
}

void AboutWindow::Form_Unload() {
    BackToHelp();
}

void AboutWindow::Command1_Click() {
    BackToHelp();
}

void AboutWindow::BackToHelp() {
    registry().unload(this);
    // registry() is reached through this window, so the object must still be alive once unload has
    // returned.
    registry().show(windows::help);
}

}  // namespace ui
