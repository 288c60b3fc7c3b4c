#include "ui/viewers/UpdatesWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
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

using platform::forms::twipsRect;

const QString kCaption = QStringLiteral("Updates");
const QString kDate = QStringLiteral("Date");
const QString kTime = QStringLiteral("Time");

// The date and time of a chosen update: white, boxed, centred.
QLabel* addStampLabel(QFrame* frame, const QString& name, const QString& caption, int top) {
    auto* label = new QLabel(caption, frame);
    label->setObjectName(name);
    label->setGeometry(twipsRect(5280, top, 975, 255));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette white = label->palette();
    white.setColor(QPalette::Window, Qt::white);
    label->setPalette(white);
    return label;
}

// The stored stamp is an 8-character date, a blank and an 8-character time.
constexpr qsizetype kStampPart = 8;

}  // namespace

UpdatesWindow::UpdatesWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                             platform::System& system)
    : Form(registry, windows::updates, system),
      Timer1(addTimer(QStringLiteral("Timer1"))),
      Data1(db, store::table::updates) {
    setUpWindow(kCaption, 6495, 2535, updatesIcon());
    addRecordset(Data1);

    Frame1 = viewers::addFrame(*this, 6495, 2535);
    List1 = viewers::addList(Frame1, 1815, kCaption);
    Label2 = addStampLabel(Frame1, QStringLiteral("Label2"), kDate, 240);
    Label3 = addStampLabel(Frame1, QStringLiteral("Label3"), kTime, 600);
    Command1 = viewers::addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("View It"),
                                  5160, 1080, 1215, false);
    Command2 = viewers::addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Remove it"),
                                  5160, 1560, 1215, false);
    Command3 = viewers::addButton(Frame1, QStringLiteral("Command3"),
                                  QStringLiteral("Back to Main"), 5160, 2040, 1215, true);
    setDefaultButton(Command3);
    const viewers::PathRow path = viewers::addPathRow(Frame1, QStringLiteral("Text1"), 2160);
    Label1 = path.label;
    Text1 = path.box;
    viewers::fitFontToCaptions(*this);

    onTick(Timer1, [this] { Timer1_Timer(); });
    on(List1, &platform::forms::ListBox::Click, QStringLiteral("Showing the chosen update"),
       [this] { List1_Click(); });
    on(List1, &platform::forms::ListBox::DblClick, QStringLiteral("Opening the chosen update"),
       [this] { List1_DblClick(); });
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    onClick(Command3, [this] { Command3_Click(); });
}

void UpdatesWindow::Form_Load() {
    centreOnScreen();
    Timer1.setInterval(platform::forms::Timer::kAsSoonAsPossibleMs);
    ListPending = 1;
}

void UpdatesWindow::ReloadList() {
    ListWidgetBox list(*List1);
    store::ReloadList(Data1, store::field::desc, store::field::path, LinkDesc, LinkPath, list);
}

void UpdatesWindow::Timer1_Timer() {
    viewers::loadListOnce(ListPending, [this] { ReloadList(); });
}

void UpdatesWindow::List1_Click() {
    const int r = List1->ListIndex();
    Text1->setText(LinkPath.at(r + 1));
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    Data1.setAbsolutePosition(r);
    const QString stamp = Data1.field(store::field::tid);
    Label2->setText(stamp.left(kStampPart));
    Label3->setText(stamp.right(kStampPart));
}

void UpdatesWindow::List1_DblClick() {
    OpenInNotepad(*this, Text1->text());
}

void UpdatesWindow::Command1_Click() {
    OpenInNotepad(*this, Text1->text());
}

void UpdatesWindow::Command2_Click() {
    const auto nothingChosen = [this] {
        Command1->setEnabled(false);
        Command2->setEnabled(false);
    };
    Form::trapped(
        [&] {
            Label2->setText(kDate);
            Label3->setText(kTime);
            Text1->clear();
            // The record set keeps the rows it opened on, so this is the update clicked, even
            // when a pass has logged others since.
            Data1.Delete();
            ReloadList();
            nothingChosen();
        },
        [&] {
            List1->Clear();
            Text1->clear();
            nothingChosen();
        });
}

void UpdatesWindow::Command3_Click() {
    registry().BackToMain(this);
}

void UpdatesWindow::Form_Unload() {
    registry().BackToMain(this);
}

}  // namespace ui
