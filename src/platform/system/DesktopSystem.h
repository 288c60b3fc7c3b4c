/*
 * Declares the System implementation that the running desktop stands behind. It holds just two
 * things between calls: the beep player, shared by beep() and pauseBeeps(), and a date format.
 */
#pragma once

#include "platform/system/BeepPlayer.h"
#include "platform/system/FileFacts.h"
#include "platform/system/System.h"

class QWidget;

namespace platform {

// The operating system as the desktop gives it, through Qt.
class DesktopSystem : public System {
public:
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

private:
    BeepPlayer m_beeps;
    // Shared by fileDateTime() and dateTimeText(), so both write a moment alike.
    DateTimeFormat m_dateTimeFormat;
};

}  // namespace platform
