/*
 * Puts the desktop's services behind the System interface; the helpers that do the work are
 * members, so they end with this object.
 */
#pragma once

#include <memory>

#include "platform/desktop/BeepPlayer.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/EndSignals.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/system/DateTimeText.h"
#include "platform/system/FileFacts.h"
#include "platform/system/System.h"

class QWidget;

namespace platform {

// The operating system as the desktop gives it, through Qt.
class DesktopSystem : public System {
public:
    // Hands the application's name and desktop file name to the notifications, so both must be set
    // before this is made.
    DesktopSystem();

    QString timeOfDay() override;
    qint64 fileLength(const QString& path) override;
    QString fileDateTime(const QString& path) override;
    std::optional<FileFacts> fileFacts(QByteArrayView storedPath) override;
    QString dateTimeText(qint64 modified) override;
    void beep() override;
    void pauseBeeps() override;
    void startProgram(const QString& commandLine, int windowStyle) override;
    int messageBox(const QString& prompt, int code, const QString& title) override;
    void notify(const QString& summary, const QString& body) override;
    void notifyProblem(const QString& summary, const QString& body) override;
    void requestAttention(QWidget& window) override;
    void showUpdatesWaiting(bool waiting) override;
    void takeDesktopRequests(DesktopRequests requests) override;

private:
    BeepPlayer m_beeps;
    // Made once from the system's locale; fileDateTime() and dateTimeText() share it, so their
    // texts agree in form.
    DateTimeFormat m_dateTimeFormat;
    DesktopNotifications m_notifications;
    // Its callbacks may be empty, so the constructor's handlers test each before the call.
    DesktopRequests m_requests;
    std::unique_ptr<TrayIcon> m_tray;
    // Declared last and so destroyed first: default signal handling is back before m_requests
    // goes.
    EndSignals m_endSignals;
};

}  // namespace platform
