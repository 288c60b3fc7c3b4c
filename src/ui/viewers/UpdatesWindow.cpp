#include "ui/viewers/UpdatesWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Error.h"
#include "platform/forms/Colours.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/system/System.h"
#include "store/KeptText.h"
#include "store/MoreOptions.h"
#include "store/Schema.h"
#include "ui/ChangedElsewhere.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

const QString kDate = QStringLiteral("Date");
const QString kTime = QStringLiteral("Time");

// The stored stamp is an 8-character date, a blank and an 8-character time.
constexpr qsizetype kStampPart = 8;

// A screen reader hears what a stamp label shows, as from any label, and then, while it shows
// a value, the heading that says which one.
void showOnStamp(QLabel& label, const QString& text, const QString& heading) {
    label.setText(text);
    label.setAccessibleDescription(text == heading ? QString() : heading);
}

}  // namespace

UpdatesWindow::UpdatesWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                             platform::System& system)
    : ViewerWindow(registry, db, system,
                   {.name = windows::updates,
                    .caption = QStringLiteral("Updates"),
                    .widthTwips = 6495,
                    .heightTwips = 2535,
                    .icon = iconOf(pictures::updates),
                    .table = store::table::updates,
                    .descField = store::field::desc,
                    .noun = QStringLiteral("update"),
                    .listHeightTwips = 1815,
                    .pathBoxName = QStringLiteral("Text1"),
                    .pathTopTwips = 2160}),
      m_kept(*this, QRect(120, 2580, 6255, 495), QRect(120, 3120, 6255, 2040)) {
    Label2 = addStampLabel(QStringLiteral("Label2"), kDate, 240);
    Label3 = addStampLabel(QStringLiteral("Label3"), kTime, 600);
    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("View It"),
                         twipsRect(5160, 1080, 1215, 375));
    Command1->setEnabled(false);
    Command2 = addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Remove it"),
                         twipsRect(5160, 1560, 1215, 375));
    Command2->setEnabled(false);
    Command3 = addButton(Frame1, QStringLiteral("Command3"), QStringLiteral("Back to Main"),
                         twipsRect(5160, 2040, 1215, 375));
    setDefaultButton(Command3);

    on(List1, &platform::forms::ListBox::Click, QStringLiteral("Showing the chosen update"),
       [this] { List1_Click(); });
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    onClick(Command3, [this] { Command3_Click(); });
}

// The date and time of a chosen update: white, boxed, centred.
QLabel* UpdatesWindow::addStampLabel(const QString& name, const QString& caption, int top) {
    auto* label = new QLabel(caption, Frame1);
    label->setObjectName(name);
    label->setGeometry(platform::forms::twipsRect(5280, top, 975, 255));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignCenter);
    platform::forms::fixBackground(*label, QPalette::Window, Qt::white);
    return label;
}

void UpdatesWindow::Form_Load() {
    // Read afresh at each opening; a store that cannot be read shows the window as designed.
    try {
        m_keepingText = platform::forms::runOffGuiThread([this] {
            return store::readMoreOptions(Data1.database()).isOn(store::option::keepChanges);
        });
    } catch (const platform::Error&) {
        m_keepingText = false;
    }
    if (m_keepingText) {
        setFixedSize(platform::forms::twipsSize(6495, 5280));
        m_kept.setVisible(true);
    }
    ViewerWindow::Form_Load();
}

void UpdatesWindow::showKeptText() {
    const qint64 id = Data1.rowId();
    try {
        m_kept.show(platform::forms::runOffGuiThread(
            [this, id] { return store::keptTextOf(Data1.database(), id); }));
    } catch (const platform::Error& error) {
        m_kept.showFailure(error.message());
    }
}

void UpdatesWindow::List1_Click() {
    const int r = List1->ListIndex();
    Text1->setText(LinkPath.at(r + 1));
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    if (!choose(r)) {
        return;
    }
    const QString stamp = m_shown.value(store::field::tid);
    showOnStamp(*Label2, stamp.left(kStampPart), kDate);
    showOnStamp(*Label3, stamp.right(kStampPart), kTime);
    if (m_keepingText) {
        showKeptText();
    }
}

void UpdatesWindow::clearChoice() {
    showOnStamp(*Label2, kDate, kDate);
    showOnStamp(*Label3, kTime, kTime);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    m_kept.clear();
}

void UpdatesWindow::Command1_Click() {
    OpenChosenFile();
}

void UpdatesWindow::Command2_Click() {
    const ShownChange texts{
        .noun = QStringLiteral("update"),
        .nothingChosen = QStringLiteral("No update is chosen, so none was removed. Choose an "
                                        "update in the list first."),
        .failed = QStringLiteral("Removing the update failed"),
        .notDoneStale = QStringLiteral("nothing was done to it"),
        // The update stays chosen, so that the operator may try again.
        .notDoneBusy = QStringLiteral("it was not removed"),
    };
    // The record set keeps the rows of the last reload, so this is the update clicked, even
    // when a pass has logged others since.
    if (!changeShownRecord(
            *this, Data1, m_shown, texts,
            [this] {
                // Its text goes with it, in the same transaction.
                const qint64 id = Data1.rowId();
                Data1.Delete();
                store::removeKeptText(Data1.database(), id);
            },
            [this](store::Since since, const QString& notDone) {
                showStoredList(since, notDone);
            })) {
        return;
    }
    Text1->clear();
    Form::trapped(
        [this] {
            ReloadAfter(store::Changed::Deleted);
            clearChoice();
        },
        [this] {
            // As when the update removed was the last one.
            List1->Clear();
            Text1->clear();
            clearChoice();
        });
}

void UpdatesWindow::Command3_Click() {
    registry().BackToMain(this);
}

}  // namespace ui
