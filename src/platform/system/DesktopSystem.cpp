/*
 * Answers the program's questions to the operating system by handing them to the helpers for file
 * facts, beeps and launch plans, and to Qt. Starting a program goes through planLaunch() first,
 * and what cannot be started is thrown as an Error. A message box runs its own event loop inside a
 * HandlerScope, so it behaves as a handler towards the windows.
 */
#include "platform/system/DesktopSystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>

#include "platform/Error.h"
#include "platform/forms/HandlerScope.h"
#include "platform/system/FileFacts.h"
#include "platform/system/LaunchPlan.h"

namespace platform {

// The locale is read once, here; a change to it while the program runs does not alter the date
// texts.
DesktopSystem::DesktopSystem() : m_dateTimeFormat(QLocale::system()) {}

QString DesktopSystem::timeOfDay() {
    return timeOfDayText(QTime::currentTime());
}

qint64 DesktopSystem::fileLength(const QString& path) {
    // The qualifier matters: without it the name would find this method, not the free function.
    return platform::fileLength(path);
}

QString DesktopSystem::fileDateTime(const QString& path) {
    return platform::fileDateTime(path, m_dateTimeFormat);
}

std::optional<FileFacts> DesktopSystem::fileFacts(const QString& path) {
    return platform::fileFacts(path);
}

QString DesktopSystem::dateTimeText(qint64 modified) {
    return m_dateTimeFormat.text(modified);
}

void DesktopSystem::beep() {
    m_beeps.beep();
}

void DesktopSystem::pauseBeeps() {
    m_beeps.pause();
}

void DesktopSystem::startProgram(const QString& commandLine, int /*windowStyle*/) {
    // Every program started here opens as a normal window of its own, which is that style.
    const LaunchPlan plan = planLaunch(
        commandLine, [](const QString& name) { return QStandardPaths::findExecutable(name); });
    switch (plan.kind) {
        // The program is started detached, so it lives on after this local QProcess is gone. The
        // arguments go as a list and no shell splits them again.
        case LaunchPlan::Kind::RunProgram: {
            QProcess process;
            process.setProgram(plan.program);
            process.setArguments(plan.arguments);
            if (!process.startDetached()) {
                throw Error(QStringLiteral("Cannot start %1: %2.")
                                .arg(plan.program, process.errorString()));
            }
            return;
        }
        case LaunchPlan::Kind::OpenWithDesktop:
            // The desktop's opener runs on its own and tells nobody of a file it cannot find.
            if (!QFileInfo::exists(plan.document)) {
                throw Error(QStringLiteral("There is no file \"%1\".").arg(plan.document));
            }
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(plan.document))) {
                throw Error(QStringLiteral("No application opens \"%1\".").arg(plan.document));
            }
            return;
        // An empty line, one that begins with a blank, or an unknown program other than the text
        // viewer gives Nothing and ends in the error below.
        case LaunchPlan::Kind::Nothing:
            break;
    }
    throw Error(QStringLiteral("Cannot start \"%1\": no such program.").arg(commandLine));
}

int DesktopSystem::messageBox(const QString& prompt, int code, const QString& title) {
    QMessageBox box(QMessageBox::Warning, title, prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Any code but this one gives a box with a single OK button.
    const bool yesNo = code == msgbox::kExclamationYesNo;
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The box counts as a handler of its own: what its event loop brings waits for it to end.
    const forms::HandlerScope asking;
    const int answer = box.exec();
    // However an OK box is closed, Escape included, the answer is OK.
    if (!yesNo) {
        return msgbox::kAnswerOk;
    }
    // Escape or closing the box comes back as No, the button Qt takes for the way out.
    return answer == QMessageBox::Yes ? msgbox::kAnswerYes : msgbox::kAnswerNo;
}

}  // namespace platform
