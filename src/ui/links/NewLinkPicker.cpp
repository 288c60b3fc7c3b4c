/*
 * Lets the operator pick a file by drive, folder and name, and stores a link to it through the
 * window's record set. A new drive moves the folder list and a new folder relists the files, which
 * turns Command3 off; a click on a file turns it on and opens the description for typing.
 * Command3_Click checks the description and the file before it starts a record, then fills and
 * saves it. Both ways out end in m_leave, through which the window shows its list page and hides
 * this one.
 */
#include "ui/links/NewLinkPicker.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <utility>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "platform/forms/DriveList.h"
#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/Form.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/forms/Volumes.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "ui/Controls.h"
#include "ui/links/LinkMenuControls.h"

namespace ui {

namespace {

using linkmenu::Alignment;
using linkmenu::makeLabel;
using linkmenu::makeTextBox;
using platform::forms::Form;
using platform::forms::twipsRect;

const QString kDriveErrorTitle = QStringLiteral("Error on Drive's");
const QString kCannotLinkTitle = QStringLiteral("Cannot Link This File");

// Compares the whole text, so "a:" matches but "A:\" would not: the argument has to be a bare
// letter and colon.
bool isDriveAOrB(const QString& drive) {
    return drive == QLatin1String("A:") || drive == QLatin1String("a:") ||
           drive == QLatin1String("B:") || drive == QLatin1String("b:");
}

// A fact of a file as the store keeps it, or the empty text when it cannot be taken.
QString factOrEmpty(const std::function<QString()>& take) {
    // Only platform::Error turns into empty text; another exception passes to the caller. A file
    // whose length cannot be read can thus still be linked, with that one field left empty.
    try {
        return take();
    } catch (const platform::Error&) {
        return {};
    }
}

}  // namespace

// The window and the record set are held by reference and must outlive every handler call. The
// handlers are connected last, when all the controls they use exist.
NewLinkPicker::NewLinkPicker(platform::forms::Form& window, platform::db::Recordset& links,
                             const QRect& place, std::function<void(bool linkAdded)> leave)
    : m_window(window), Data1(links), m_leave(std::move(leave)) {
    Frame3 = addFrame(&window, QStringLiteral("Frame3"), place);
    Frame3->hide();
    Frame3->setEnabled(false);

    Drive1 = new platform::forms::DriveList(Frame3);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(120, 240, 2535, 315));
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1 = new platform::forms::FolderList(Frame3);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(120, 600, 2535, 2505));
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    File1 = new platform::forms::FileList(Frame3);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twipsRect(2760, 240, 2295, 2985));
    File1->setAccessibleName(QStringLiteral("Files"));

    Text2 = makeTextBox(Frame3, QStringLiteral("Text2"), twipsRect(120, 3480, 4935, 285));
    Text2->setReadOnly(true);
    Label3 =
        makeLabel(Frame3, QStringLiteral("Label3"), QStringLiteral("Description. Max 50 charts"),
                  twipsRect(120, 3240, 4935, 255), Alignment::Centred, Text2);
    Command3 = addButton(Frame3, QStringLiteral("Command3"), QStringLiteral("Make new Link"),
                         twipsRect(120, 3840, 1335, 375));
    // Stays off until File1_Click, so the page opens with neither a link to make nor a description
    // to type.
    Command3->setEnabled(false);
    Command4 = addButton(Frame3, QStringLiteral("Command4"), QStringLiteral("Back"),
                         twipsRect(3960, 3840, 1095, 375));

    window.on(Drive1, &platform::forms::DriveList::Change, QStringLiteral("Choosing a drive"),
              [this] { Drive1_Change(); });
    window.on(Dir1, &platform::forms::FolderList::Change, QStringLiteral("Choosing a folder"),
              [this] { Dir1_Change(); });
    window.on(File1, &platform::forms::ListBox::Click, QStringLiteral("Choosing a file"),
              [this] { File1_Click(); });
    window.onClick(Command3, [this] { Command3_Click(); });
    window.onClick(Command4, [this] { Command4_Click(); });
}

platform::System& NewLinkPicker::system() const {
    return m_window.system();
}

// Only the description is cleared. The drive, folder and file lists keep their places from the
// last visit.
void NewLinkPicker::showPage() {
    Text2->clear();
    Frame3->setEnabled(true);
    Frame3->show();
    // The button pressed is gone with its page; the page's edit box, the description, has the
    // focus.
    Text2->setFocus();
}

void NewLinkPicker::hidePage() {
    Frame3->setEnabled(false);
    Frame3->hide();
}

void NewLinkPicker::orderTabs() {
    // A folder is chosen before a file in it, though the file list stands higher.
    QWidget::setTabOrder(Drive1, Dir1);
    // Starts from the control that ended the pair above, which chains the two into Drive1, Dir1,
    // File1.
    QWidget::setTabOrder(Dir1, File1);
}

void NewLinkPicker::pointFileList() {
    // Relisting leaves no file chosen, and no link is made without one.
    Command3->setEnabled(false);
    // Comes after the button is turned off, so that a listing that fails cannot leave it on.
    File1->setPath(Dir1->Path());
}

// Refuses A and B before anything is read from them. For another drive the folder list moves
// first; if that fails, pointFileList is not reached and driveCannotBeRead takes over.
void NewLinkPicker::Drive1_Change() {
    const QString drive = Drive1->Drive();
    if (isDriveAOrB(drive)) {
        system().messageBox(QStringLiteral("You can't use A or B drive !!!"),
                            platform::msgbox::kExclamationOk, kDriveErrorTitle);
        Drive1->setDrive(platform::forms::fallbackDrive());
        return;
    }
    Form::trapped(
        [this, &drive] {
            Dir1->setPathToDrive(drive);
            pointFileList();
        },
        [this] { driveCannotBeRead(); });
}

void NewLinkPicker::driveCannotBeRead() {
    if (m_fallingBack) {
        return;  // the fallback drive failed too; its caller puts the lists back
    }
    system().messageBox(QStringLiteral("No disk in CD-Rom drive !!!"),
                        platform::msgbox::kExclamationOk, kDriveErrorTitle);
    // A failure during the fallback can lead back into this method. With the flag set, that call
    // returns at the top instead of showing the box again and starting another fallback.
    m_fallingBack = true;
    // Clears the flag on every way out, an exception included. Left set, it would make the next
    // unreadable drive go by without a message or a fallback.
    const auto fallenBack = qScopeGuard([this] { m_fallingBack = false; });
    Form::trapped(
        [this] {
            Drive1->setDrive(platform::forms::fallbackDrive());
            Dir1->setPathToDrive(Drive1->Drive());
            pointFileList();
        },
        [this] {
            // Tried once: the lists stay on the last place that could be read, and the drive
            // list says which drive that is.
            const QSignalBlocker quiet(Drive1);
            Form::ignoringErrors({[this] { Drive1->setDrive(Drive1->driveOf(Dir1->Path())); }});
        });
}

void NewLinkPicker::Dir1_Change() {
    pointFileList();
}

// A later change of folder turns the button off again but leaves the description open, so text
// already typed survives the search for another file.
void NewLinkPicker::File1_Click() {
    Text2->setReadOnly(false);
    Command3->setEnabled(true);
}

QString NewLinkPicker::chosenFilePath() {
    // The index counts from 0, and a negative one means that no entry is chosen.
    const int chosen = File1->ListIndex();
    const QString refusal = [&]() -> QString {
        if (chosen < 0 || File1->FileName().isEmpty()) {
            return QStringLiteral("No file is chosen. Click a file in the list of files first.");
        }
        // Asked only once an entry is known to be chosen, because the return above has already
        // dealt with a negative index.
        if (!File1->isNameText(chosen)) {
            return QStringLiteral(
                "The name of this file is not valid text in the system's encoding, so a link "
                "would name another file. Rename the file, then choose it again.");
        }
        return {};
    }();
    if (!refusal.isEmpty()) {
        system().messageBox(refusal, platform::msgbox::kExclamationOk, kCannotLinkTitle);
        return {};
    }
    QString path = platform::forms::pathInFolder(Dir1->Path(), File1->FileName());
    // Looks at the disk, not at the list. It also holds for a symbolic link that leads to a
    // folder.
    if (QFileInfo(path).isDir()) {
        system().messageBox(
            QStringLiteral("\"%1\" is a folder. A link is made to a file: choose one in the list "
                           "of files.")
                .arg(path),
            platform::msgbox::kExclamationOk, kCannotLinkTitle);
        return {};
    }
    return path;
}

void NewLinkPicker::saveNewLink() {
    // The error is caught here and not left to ignoringErrors in Command3_Click, so that the
    // operator is told why the link was not saved.
    try {
        // The GUI thread paints while another program holds the store (SQLITE_BUSY).
        platform::forms::runOffGuiThread([this] { Data1.Update(); });
    } catch (const platform::Error& error) {
        // Dropped, so that no later save of this record set writes it.
        Data1.CancelUpdate();
        system().messageBox(
            QStringLiteral("Saving the new link failed.\n\n%1").arg(error.message()),
            platform::msgbox::kExclamationOk, m_window.windowTitle());
    }
}

// The description is checked first, then the file, and both before AddNew, so a refusal leaves no
// record begun. Only an empty description is refused; a single space passes.
void NewLinkPicker::Command3_Click() {
    if (Text2->text().isEmpty()) {
        system().messageBox(QStringLiteral(" You must type a Description for this link"),
                            platform::msgbox::kExclamationOk,
                            QStringLiteral("Missing Description"));
        Text2->setFocus();
        return;
    }
    const QString path = chosenFilePath();
    if (path.isEmpty()) {
        return;
    }
    // The order matters: AddNew opens the record that the setField steps fill, and saveNewLink
    // writes it last.
    Form::ignoringErrors({
        [this] { Data1.AddNew(); },
        [this] { Data1.setField(store::field::Desc, Text2->text()); },
        [this, &path] { Data1.setField(store::field::path, path); },
        [this, &path] {
            Data1.setField(store::field::dato, factOrEmpty([this, &path] {
                               return store::numberText(system().fileLength(path));
                           }));
        },
        [this, &path] {
            Data1.setField(store::field::tid,
                           factOrEmpty([this, &path] { return system().fileDateTime(path); }));
        },
        [this] { saveNewLink(); },
    });
    // The file may still be marked in the list, but it has to be clicked again before another link
    // can be described and made.
    Text2->setReadOnly(true);
    Command3->setEnabled(false);
    Text2->clear();
    // Passes true even when saveNewLink reported a failure: the list is then read again and shows
    // what the store really holds.
    m_leave(true);
}

// Nothing has been added to the record set at this point, so there is nothing to cancel and the
// list needs no reload.
void NewLinkPicker::Command4_Click() {
    m_leave(false);
}

}  // namespace ui
