#include "ui/viewers/ViewerWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/system/System.h"
#include "store/ReloadList.h"
#include "store/Schema.h"
#include "ui/ChangedElsewhere.h"
#include "ui/ListBoxReloadTarget.h"
#include "ui/StoreOffGuiThread.h"
#include "ui/viewers/OpenInNotepad.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

}  // namespace

ViewerWindow::ViewerWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                           platform::System& system, const Design& design)
    : Form(registry, design.name, system),
      Timer1(addTimer(QStringLiteral("Timer1"))),
      Data1(db, design.table),
      m_shown(design.descField, store::field::path),
      m_descField(design.descField),
      m_noun(design.noun) {
    setUpWindow(design.caption, design.widthTwips, design.heightTwips, design.icon);
    // Its opening reads the table: the windows paint while another program holds the store.
    addRecordset(Data1, [this] { openOffGuiThread(Data1); });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twipsRect(0, 0, design.widthTwips, design.heightTwips));

    List1 = new platform::forms::ListBox(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twipsRect(120, 240, 4935, design.listHeightTwips));
    List1->setAccessibleName(design.caption);

    Label1 = new QLabel(QStringLiteral("Path :"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, design.pathTopTwips, 495, 285));
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setIndent(1);

    m_pathBox = new QLineEdit(Frame1);
    m_pathBox->setObjectName(design.pathBoxName);
    m_pathBox->setGeometry(twipsRect(600, design.pathTopTwips, 4455, 285));
    m_pathBox->setReadOnly(true);
    Label1->setBuddy(m_pathBox);
    // The label's box reaches a pixel into the path box; drawn over it, it stays whole.
    Label1->raise();

    onTick(Timer1, [this] { Timer1_Timer(); });
    on(List1, &platform::forms::ListBox::DblClick, QStringLiteral("Opening the chosen file"),
       [this] { List1_DblClick(); });
}

void ViewerWindow::Form_Load() {
    centreOnScreen();
    Timer1.setInterval(platform::forms::Timer::kAsSoonAsPossibleMs);
    ListPending = 1;
}

void ViewerWindow::Form_Unload() {
    registry().BackToMain(this);
}

void ViewerWindow::ReloadList() {
    ListBoxReloadTarget list(*List1);
    // A table of a million records, or another program's hold of the store, takes a while to
    // read: the windows paint meanwhile.
    store::ReloadList(Data1, m_descField, store::field::path, LinkDesc, LinkPath, list,
                      reloadStepOffGuiThread, &m_listed);
    m_shown.forget();
}

void ViewerWindow::ReloadAfter(store::Changed change) {
    ListBoxReloadTarget list(*List1);
    const qsizetype position = m_shown.position();
    m_shown.forget();
    store::ReloadAfter(change, position, Data1, m_descField, store::field::path, LinkDesc, LinkPath,
                       list, m_listed, reloadStepOffGuiThread);
}

bool ViewerWindow::choose(int row) {
    const QString desc = LinkDesc.at(row + 1);
    const QString path = LinkPath.at(row + 1);
    const store::Since since =
        platform::forms::runOffGuiThread([&] { return m_shown.show(Data1, row, desc, path); });
    if (since == store::Since::AsShown) {
        return true;
    }
    showStoredList(since, QStringLiteral("it was not chosen"));
    return false;
}

void ViewerWindow::showStoredList(store::Since since, const QString& notDone) {
    system().messageBox(changedElsewhereText(since, m_noun, notDone),
                        platform::msgbox::kExclamationOk, windowTitle());
    m_shown.forget();
    m_pathBox->clear();
    clearChoice();
    Form::trapped([this] { ReloadList(); },
                  [this] {
                      // No entry may stand for a record that is gone; a store that cannot be
                      // read leaves the list as it is.
                      if (Data1.RecordCount() == 0) {
                          List1->Clear();
                      }
                  });
}

void ViewerWindow::Timer1_Timer() {
    // The list loads on the first tick only; a load that fails leaves it as it is, unsaid.
    Form::trapped(
        [this] {
            if (ListPending == 1) {
                ReloadList();
            }
            ListPending = 2;
        },
        [this] { ListPending = 2; });
}

void ViewerWindow::List1_DblClick() {
    OpenChosenFile();
}

void ViewerWindow::OpenChosenFile() {
    OpenInNotepad(*this, m_pathBox->text());
}

}  // namespace ui
