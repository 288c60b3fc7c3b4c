// The picker page of the Link Menu: a new link to a file chosen by drive, folder and name.
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <functional>

#include "platform/Error.h"
#include "platform/forms/DriveList.h"
#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/Volumes.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "ui/links/LinkMenuWindow.h"

namespace ui {

namespace {

const QString kDriveErrorTitle = QStringLiteral("Error on Drive's");
const QString kCannotLinkTitle = QStringLiteral("Cannot Link This File");

bool isDriveAOrB(const QString& drive) {
    return drive == QLatin1String("A:") || drive == QLatin1String("a:") ||
           drive == QLatin1String("B:") || drive == QLatin1String("b:");
}

// A fact of a file as the store keeps it, or the empty text when it cannot be taken.
QString factOrEmpty(const std::function<QString()>& take) {
    try {
        return take();
    } catch (const platform::Error&) {
        return {};
    }
}

}  // namespace

void LinkMenuWindow::Command6_Click() {
    Text2->clear();
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Frame1->setEnabled(false);
    Frame1->hide();
    Frame3->setEnabled(true);
    Frame3->show();
    // The button pressed is gone with its page; the page's edit box, the description, has the
    // focus.
    Text2->setFocus();
}

void LinkMenuWindow::pointFileList() {
    // Relisting leaves no file chosen, and no link is made without one.
    Command3->setEnabled(false);
    File1->setPath(Dir1->Path());
}

void LinkMenuWindow::Drive1_Change() {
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

void LinkMenuWindow::driveCannotBeRead() {
    if (m_fallingBack) {
        return;  // the fallback drive failed too; its caller puts the lists back
    }
    system().messageBox(QStringLiteral("No disk in CD-Rom drive !!!"),
                        platform::msgbox::kExclamationOk, kDriveErrorTitle);
    m_fallingBack = true;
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

void LinkMenuWindow::Dir1_Change() {
    pointFileList();
}

void LinkMenuWindow::File1_Click() {
    Text2->setReadOnly(false);
    Command3->setEnabled(true);
}

QString LinkMenuWindow::chosenFilePath() {
    const int chosen = File1->ListIndex();
    const QString refusal = [&]() -> QString {
        if (chosen < 0 || File1->FileName().isEmpty()) {
            return QStringLiteral("No file is chosen. Click a file in the list of files first.");
        }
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

void LinkMenuWindow::saveNewLink() {
    try {
        Data1.Update();
    } catch (const platform::Error& error) {
        // Dropped, so that no later save of this record set writes it.
        Data1.CancelUpdate();
        system().messageBox(
            QStringLiteral("Saving the new link failed.\n\n%1").arg(error.message()),
            platform::msgbox::kExclamationOk, windowTitle());
    }
}

void LinkMenuWindow::Command3_Click() {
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
    Text2->setReadOnly(true);
    Command3->setEnabled(false);
    Text2->clear();
    ListPending = 1;
    showListPage();
}

void LinkMenuWindow::Command4_Click() {
    showListPage();
}

}  // namespace ui
