/*
 * Carries out the program's calls on the operating system by handing them to platform functions,
 * to Qt or to helper objects kept as members. Requests also travel the other way: a clicked
 * notification and an end signal reach the lambdas connected in the constructor, which look up
 * their callback in m_requests at that moment. takeDesktopRequests() fills in those callbacks and
 * makes the tray icon. Until then a click calls nothing back and an end signal just ends the event
 * loop.
 */
#include "platform/desktop/DesktopSystem.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTime>

#include "platform/Error.h"
#include "platform/desktop/ActivationToken.h"
#include "platform/desktop/TextViewer.h"
#include "platform/forms/HandlerScope.h"
#include "platform/system/FileFacts.h"
#include "platform/system/LaunchPlan.h"

namespace platform {

DesktopSystem::DesktopSystem()
    : m_dateTimeFormat(QLocale::system()),
      m_notifications(QApplication::applicationName(), QGuiApplication::desktopFileName()) {
    QObject::connect(&m_notifications, &DesktopNotifications::clicked,
                     [this](const QString& activationToken) {
                         // The token goes ahead of the request, so that it is in place by the time
                         // the request runs.
                         passActivationToken(activationToken);
                         if (m_requests.viewUpdates) {
                             m_requests.viewUpdates();
                         }
                     });
    // A logout ends the program as its "Exit" does; before the windows take requests, the event
    // loop that runs then ends.
    QObject::connect(&m_endSignals, &EndSignals::received, [this] {
        if (m_requests.exitProgram) {
            m_requests.exitProgram();
        } else {
            QCoreApplication::exit(0);
        }
    });
}

QString DesktopSystem::timeOfDay() {
    return timeOfDayText(QTime::currentTime());
}

qint64 DesktopSystem::fileLength(const QString& path) {
    // Qualified, because inside the class the bare name finds this method, which would call itself
    // without end.
    return platform::fileLength(path);
}

QString DesktopSystem::fileDateTime(const QString& path) {
    return platform::fileDateTime(path, m_dateTimeFormat);
}

std::optional<FileFacts> DesktopSystem::fileFacts(QByteArrayView storedPath) {
    return platform::fileFacts(storedPath);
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
    // The cases that start or view something return; only Nothing falls out of the switch, to the
    // throw below.
    switch (plan.kind) {
        case LaunchPlan::Kind::RunProgram:
            startDetached(plan.program, plan.arguments);
            return;
        case LaunchPlan::Kind::ViewText: {
            const QString file = plan.document.isEmpty() ? QString() : fileToView(plan.document);
            if (plan.program.isEmpty()) {
                viewAsText(file);
            } else {
                startDetached(plan.program, plan.arguments);
            }
            return;
        }
        case LaunchPlan::Kind::Nothing:
            break;
    }
    throw Error(QStringLiteral("Cannot start \"%1\": no such program.").arg(commandLine));
}

int DesktopSystem::messageBox(const QString& prompt, int code, const QString& title) {
    // With no active window the parent is null, and the box stands on its own.
    QMessageBox box(QMessageBox::Warning, title, prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Any code other than kExclamationYesNo gives a box with a lone OK button.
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
    if (!yesNo) {
        // However the OK box was closed, the answer is the same, so `answer` is not looked at.
        return msgbox::kAnswerOk;
    }
    // Anything but Yes counts as No, so closing the box with Escape does not agree to the
    // question.
    return answer == QMessageBox::Yes ? msgbox::kAnswerYes : msgbox::kAnswerNo;
}

void DesktopSystem::notify(const QString& summary, const QString& body) {
    m_notifications.notify(summary, body);
}

void DesktopSystem::notifyProblem(const QString& summary, const QString& body) {
    m_notifications.notifyProblem(summary, body);
}

void DesktopSystem::requestAttention(QWidget& window) {
    QApplication::alert(&window);
}

void DesktopSystem::showUpdatesWaiting(bool waiting) {
    // There is no tray icon before takeDesktopRequests(); a state given earlier is dropped, not
    // kept for the icon.
    if (m_tray) {
        m_tray->setUpdatesWaiting(waiting);
    }
}

void DesktopSystem::takeDesktopRequests(DesktopRequests requests) {
    // Copied first, for the constructor's lambdas, since the tray icon then takes the argument
    // itself by move. Swapping the two steps would leave m_requests with moved-from callbacks.
    m_requests = requests;
    m_tray = std::make_unique<TrayIcon>(QApplication::windowIcon(), QApplication::applicationName(),
                                        QGuiApplication::desktopFileName(), std::move(requests));
    m_tray->show();
}

}  // namespace platform
