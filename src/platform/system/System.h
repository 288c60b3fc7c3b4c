#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

#include "platform/system/FileFacts.h"

class QWidget;

namespace platform {

// Message box styles and answers, by the numbers the windows use.
namespace msgbox {
constexpr int kExclamationOk = 48;
constexpr int kExclamationYesNo = 52;
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
}  // namespace msgbox

// A normal window that takes the focus.
constexpr int kWindowStyleNormalFocus = 1;

// What the operator asks of the program from outside its windows: from its notification, its
// tray icon or a second start.
struct DesktopRequests {
    std::function<void()> showCurrentWindow;
    std::function<void()> viewUpdates;
    std::function<void()> updateNow;
    std::function<void()> moreOptions;
    std::function<void()> exitProgram;
};

// What the operating system provides to the program. The desktop implementation sits on Qt;
// tests hand in a fake with a settable clock, scripted answers and counted beeps.
class System {
public:
    virtual ~System() = default;

    // The time of day as 24-hour "hh:mm:ss".
    virtual QString timeOfDay() = 0;
    // The length in bytes; throws platform::Error for a missing file.
    virtual qint64 fileLength(const QString& path) = 0;
    // The file's date and time of last change: an 8-character date, a blank, "hh:mm:ss".
    virtual QString fileDateTime(const QString& path) = 0;
    // The length and the last change from one look; empty for a missing file. The path is
    // given by its bytes as the store keeps them: UTF-8 as a rule, but whatever another program
    // wrote there names its file all the same. Safe to call from several threads at once: a
    // check pass looks at many files side by side.
    virtual std::optional<FileFacts> fileFacts(QByteArrayView storedPath) = 0;
    // A last change of fileFacts as fileDateTime writes it.
    virtual QString dateTimeText(qint64 modified) = 0;
    // Queued: beeps asked for in a row are each heard, and the caller never waits.
    virtual void beep() = 0;
    // Queued too: a longer silence after the beeps asked for so far.
    virtual void pauseBeeps() = 0;
    // Starts a program from a command line and returns at once; throws platform::Error.
    virtual void startProgram(const QString& commandLine, int windowStyle) = 0;
    // A modal box; returns the answer (msgbox::kAnswerYes for Yes).
    virtual int messageBox(const QString& prompt, int code, const QString& title) = 0;

    // The desktop's notification, in place of the one this program showed before. Its click
    // is the viewUpdates request.
    virtual void notify(const QString& summary, const QString& body) = 0;
    // A notification of trouble beside the updates' one, which it leaves on the screen: it
    // replaces only the trouble shown before, and its click does nothing.
    virtual void notifyProblem(const QString& summary, const QString& body) = 0;
    // Draws the operator's eye to the window: the task bar's urgency.
    virtual void requestAttention(QWidget& window) = 0;
    // The tray icon in its marked form while updates wait to be seen.
    virtual void showUpdatesWaiting(bool waiting) = 0;
    // Where the desktop's requests go from now on; the tray icon shows from then.
    virtual void takeDesktopRequests(DesktopRequests requests) = 0;
};

}  // namespace platform
