#include "ui/viewers/AllLinksWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/ListBox.h"
#include "store/ReloadList.h"
#include "store/Schema.h"
#include "ui/ListWidgetBox.h"
#include "ui/WindowNames.h"
#include "ui/viewers/OpenInNotepad.h"
#include "ui/viewers/ViewerIcons.h"
#include "ui/viewers/ViewerParts.h"

namespace ui {

namespace {

const QString kCaption = QStringLiteral("All Link's");

}  // namespace

AllLinksWindow::AllLinksWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                               platform::System& system)
    : Form(registry, windows::allLinks, system),
      Timer1(addTimer(QStringLiteral("Timer1"))),
      Data1(db, store::table::link) {
    setUpWindow(kCaption, 5175, 3135, allLinksIcon());
    addRecordset(Data1);

    Frame1 = viewers::addFrame(*this, 5175, 3135);
    List1 = viewers::addList(Frame1, 2010, kCaption);
    const viewers::PathRow path = viewers::addPathRow(Frame1, QStringLiteral("path_txt"), 2280);
    Label1 = path.label;
    path_txt = path.box;
    Command1 = viewers::addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("View it"),
                                  120, 2640, 1095, false);
    Command4 = viewers::addButton(Frame1, QStringLiteral("Command4"),
                                  QStringLiteral("Back to Main"), 3960, 2640, 1095, true);
    setDefaultButton(Command4);
    viewers::fitFontToCaptions(*this);

    onTick(Timer1, [this] { Timer1_Timer(); });
    on(List1, &platform::forms::ListBox::Click, QStringLiteral("Showing the chosen link"),
       [this] { List1_Click(); });
    on(List1, &platform::forms::ListBox::DblClick, QStringLiteral("Opening the chosen link"),
       [this] { List1_DblClick(); });
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command4, [this] { Command4_Click(); });
}

void AllLinksWindow::Form_Load() {
    centreOnScreen();
    Timer1.setInterval(platform::forms::Timer::kAsSoonAsPossibleMs);
    ListPending = 1;
}

void AllLinksWindow::ReloadList() {
    ListWidgetBox list(*List1);
    store::ReloadList(Data1, store::field::Desc, store::field::path, LinkDesc, LinkPath, list);
}

void AllLinksWindow::Timer1_Timer() {
    viewers::loadListOnce(ListPending, [this] { ReloadList(); });
}

void AllLinksWindow::List1_Click() {
    const int r = List1->ListIndex();
    path_txt->setText(LinkPath.at(r + 1));
    Data1.setAbsolutePosition(r);
    Command1->setEnabled(true);
}

void AllLinksWindow::List1_DblClick() {
    OpenInNotepad(*this, path_txt->text());
}

void AllLinksWindow::Command1_Click() {
    OpenInNotepad(*this, path_txt->text());
}

void AllLinksWindow::Command4_Click() {
    registry().BackToMain(this);
}

void AllLinksWindow::Form_Unload() {
    registry().BackToMain(this);
}

}  // namespace ui
