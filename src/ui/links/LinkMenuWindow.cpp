#include "ui/links/LinkMenuWindow.h"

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
#include "store/ShownRecord.h"
#include "ui/ChangedElsewhere.h"
#include "ui/Controls.h"
#include "ui/ListBoxReloadTarget.h"
#include "ui/Pictures.h"
#include "ui/StoreOffGuiThread.h"
#include "ui/WindowNames.h"
#include "ui/links/LinkMenuControls.h"

namespace ui {

namespace {

using linkmenu::Alignment;
using linkmenu::makeLabel;
using linkmenu::makeTextBox;
using platform::forms::twipsRect;

constexpr int kWidthTwips = 5175;
constexpr int kHeightTwips = 4335;

}  // namespace

LinkMenuWindow::LinkMenuWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                               platform::System& system)
    : Form(registry, windows::linkMenu, system),
      Timer1(addTimer(QStringLiteral("Timer1"))),
      Data1(db, store::table::link),
      m_picked(store::field::Desc, store::field::path) {
    setUpWindow(QStringLiteral("Link Menu"), kWidthTwips, kHeightTwips, programIcon());
    addRecordset(Data1, [this] { openOffGuiThread(Data1); });
    buildListPage();
    m_picker = std::make_unique<NewLinkPicker>(
        *this, Data1, twipsRect(0, 0, kWidthTwips, kHeightTwips), [this](bool linkAdded) {
            if (linkAdded) {
                ListPending = 1;
            }
            showListPage();
        });
    setDefaultButton(Command7);
    onTick(Timer1, [this] { Timer1_Timer(); });
}

void LinkMenuWindow::buildListPage() {
    Frame1 = addFrame(this, QStringLiteral("Frame1"), twipsRect(0, 0, kWidthTwips, kHeightTwips));

    // Made in the order of the page, which is the order the focus takes.
    List1 = new platform::forms::ListBox(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twipsRect(120, 360, 4935, 2985));
    List1->setAccessibleName(QStringLiteral("All Links"));
    Label1 = makeLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("All Links"),
                       twipsRect(120, 120, 4935, 255), Alignment::Centred, List1);

    Text1 = makeTextBox(Frame1, QStringLiteral("Text1"), twipsRect(600, 3480, 4455, 285));
    Text1->setReadOnly(true);
    Label2 = makeLabel(Frame1, QStringLiteral("Label2"), QStringLiteral("Path :"),
                       twipsRect(120, 3480, 495, 285), Alignment::Left, Text1);
    Text7 = makeTextBox(Frame1, QStringLiteral("Text7"), twipsRect(600, 3480, 4455, 285));
    Text7->hide();
    Label4 = makeLabel(Frame1, QStringLiteral("Label4"), QStringLiteral("Edit :"),
                       twipsRect(120, 3480, 495, 285), Alignment::Centred, Text7);
    Label4->hide();

    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Delete Link"),
                         twipsRect(120, 3840, 1095, 375));
    Command1->setEnabled(false);
    Command6 = addButton(Frame1, QStringLiteral("Command6"), QStringLiteral("Make a new link"),
                         twipsRect(1200, 3840, 1335, 375));
    Command2 = addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Edit Link"),
                         twipsRect(2520, 3840, 1215, 375));
    Command2->setEnabled(false);
    Command5 = addButton(Frame1, QStringLiteral("Command5"), QStringLiteral("OK"),
                         twipsRect(2520, 3840, 1215, 375));
    Command5->hide();
    Command7 = addButton(Frame1, QStringLiteral("Command7"), QStringLiteral("Back to Main"),
                         twipsRect(3720, 3840, 1215, 375));

    on(List1, &platform::forms::ListBox::Click, QStringLiteral("Choosing a link"),
       [this] { List1_Click(); });
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command6, [this] { Command6_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    onClick(Command5, [this] { Command5_Click(); });
    onClick(Command7, [this] { Command7_Click(); });
}

void LinkMenuWindow::Form_Load() {
    centreOnScreen();
    m_picker->orderTabs();
    Timer1.setInterval(platform::forms::Timer::kAsSoonAsPossibleMs);
    ListPending = 1;
}

void LinkMenuWindow::Form_Unload() {
    registry().BackToMain(this);
}

void LinkMenuWindow::reloadList() {
    // Another program's hold of the store, or a long table, takes a while to read: the windows
    // paint meanwhile.
    ListBoxReloadTarget box(*List1);
    store::ReloadList(Data1, store::field::Desc, store::field::path, LinkDesc, LinkPath, box,
                      reloadStepOffGuiThread, &m_listed);
    // The rebuilt list has no link chosen.
    m_picked.forget();
}

void LinkMenuWindow::reloadAfter(store::Changed change) {
    ListBoxReloadTarget box(*List1);
    const qsizetype position = m_picked.position();
    m_picked.forget();
    store::ReloadAfter(change, position, Data1, store::field::Desc, store::field::path, LinkDesc,
                       LinkPath, box, m_listed, reloadStepOffGuiThread);
}

void LinkMenuWindow::showStoredList(store::Since since, const QString& notDone) {
    system().messageBox(changedElsewhereText(since, QStringLiteral("link"), notDone),
                        platform::msgbox::kExclamationOk, windowTitle());
    m_picked.forget();
    Text1->clear();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Form::trapped([this] { reloadList(); },
                  [this] {
                      // No entry may stand for a link that is gone; a store that cannot be read
                      // leaves the list as it is.
                      if (Data1.RecordCount() == 0) {
                          List1->Clear();
                      }
                  });
}

void LinkMenuWindow::Timer1_Timer() {
    if (ListPending == 1) {
        // An empty table or a failing read leaves the list as it was.
        Form::trapped([this] { reloadList(); }, [] {});
    }
    ListPending = 2;
}

void LinkMenuWindow::List1_Click() {
    m_picked.forget();
    Form::trapped(
        [this] {
            const int k = List1->ListIndex();
            Text1->setText(LinkPath.at(k + 1));
            Command1->setEnabled(true);
            Command2->setEnabled(true);
            const QString desc = LinkDesc.at(k + 1);
            const QString path = LinkPath.at(k + 1);
            const store::Since since = platform::forms::runOffGuiThread(
                [this, k, &desc, &path] { return m_picked.show(Data1, k, desc, path); });
            if (since != store::Since::AsShown) {
                showStoredList(since, QStringLiteral("it was not chosen"));
            }
        },
        [] {});
}

void LinkMenuWindow::Command2_Click() {
    // A link that another program deleted or changed since the list was shown is not edited:
    // the operator is told so, and the list page stays, as for the other actions.
    const store::Since since =
        platform::forms::runOffGuiThread([this] { return m_picked.recheck(Data1); });
    const QString notDone = QStringLiteral("it was not opened for editing");
    if (since == store::Since::StoreBusy) {
        system().messageBox(changedElsewhereText(since, QStringLiteral("link"), notDone),
                            platform::msgbox::kExclamationOk, windowTitle());
        return;
    }
    if (since != store::Since::AsShown) {
        showStoredList(since, notDone);
        return;
    }
    Command1->setEnabled(false);
    Command2->hide();
    Command6->setEnabled(false);
    Command7->setEnabled(false);
    Command5->show();
    Text1->hide();
    Label2->hide();
    Label4->show();
    Text7->show();
    // The description as stored, which the look above found still as listed.
    Text7->setText(m_picked.value(store::field::Desc));
    // Typed keys go to the description, not to the list's search.
    Text7->setFocus();
}

void LinkMenuWindow::Command5_Click() {
    const QString kept = QStringLiteral("your text was not saved; it is kept in the edit box");
    const ShownChange texts{
        .noun = QStringLiteral("link"),
        // A link deleted during the edit is no longer there to be written: nothing is saved,
        // rather than into whichever link happens to be current.
        .nothingChosen = QStringLiteral("No link is chosen to save this text into. It is kept in "
                                        "the edit box: choose a link in the list, then press "
                                        "\"OK\"."),
        .failed = QStringLiteral("Your text is kept in the edit box: saving it failed"),
        .notDoneStale = kept,
        .notDoneBusy = kept,
    };
    const QString typed = Text7->text();
    const bool saved = changeShownRecord(
        *this, Data1, m_picked, texts,
        [this, &typed] {
            Data1.Edit();
            Data1.setField(store::field::Desc, typed);
            Data1.Update();
        },
        [this](store::Since since, const QString& notDone) { showStoredList(since, notDone); });
    if (!saved) {
        // The page stays in Editing with the text typed, and the window may be left.
        Command7->setEnabled(true);
        return;
    }
    Command5->hide();
    Command2->show();
    Command2->setEnabled(false);
    // A click during the edit enabled it; over the rebuilt list, with no link chosen, it would
    // delete the last link.
    Command1->setEnabled(false);
    Command6->setEnabled(true);
    Command7->setEnabled(true);
    Text1->show();
    Label2->show();
    Label4->hide();
    Text7->hide();
    List1->setFocus();
    Form::trapped([this] { reloadAfter(store::Changed::Edited); }, [] {});
}

void LinkMenuWindow::Command1_Click() {
    const int answer =
        system().messageBox(QStringLiteral("Are you sure ?"), platform::msgbox::kExclamationYesNo,
                            QStringLiteral("Delete this Link"));
    if (answer != platform::msgbox::kAnswerYes) {
        return;
    }
    const ShownChange texts{
        .noun = QStringLiteral("link"),
        .nothingChosen = QStringLiteral("No link is chosen, so none was deleted. Choose a link in "
                                        "the list first."),
        .failed = QStringLiteral("Deleting the link failed"),
        .notDoneStale = QStringLiteral("nothing was done to it"),
        // The link stays chosen, so that the operator may try again.
        .notDoneBusy = QStringLiteral("it was not deleted"),
    };
    if (!changeShownRecord(
            *this, Data1, m_picked, texts, [this] { Data1.Delete(); },
            [this](store::Since since, const QString& notDone) {
                showStoredList(since, notDone);
            })) {
        return;
    }
    Form::trapped(
        [this] {
            Text1->clear();
            Text7->clear();
            reloadAfter(store::Changed::Deleted);
            Command1->setEnabled(false);
            Command2->setEnabled(false);
        },
        [this] {
            // As when the link deleted was the last one.
            List1->Clear();
            m_picked.forget();
            Text1->clear();
            Command1->setEnabled(false);
            Command2->setEnabled(false);
        });
}

void LinkMenuWindow::Command7_Click() {
    registry().BackToMain(this);
}

void LinkMenuWindow::Command6_Click() {
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Frame1->setEnabled(false);
    Frame1->hide();
    m_picker->showPage();
}

void LinkMenuWindow::showListPage() {
    Frame1->setEnabled(true);
    Frame1->show();
    m_picker->hidePage();
    // The button pressed is gone with its page; the list, where the new link shows, has the focus.
    List1->setFocus();
}

}  // namespace ui
