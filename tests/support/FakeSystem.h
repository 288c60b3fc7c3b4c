#pragma once

#include <QQueue>
#include <QStringList>
#include <functional>
#include <mutex>

#include "platform/Error.h"
#include "platform/system/DateTimeText.h"
#include "platform/system/FileFacts.h"
#include "platform/system/System.h"

namespace testsupport {

// The operating system for tests: a clock the test sets, counted beeps, recorded launches and
// scripted message-box answers. Files are real.
class FakeSystem : public platform::System {
public:
    QString time = QStringLiteral("09:30:15");
    platform::DateTimeFormat dateTimeFormat{QLocale(QLocale::English, QLocale::UnitedKingdom)};
    int beeps = 0;
    // What the beeps sounded like: "b" a beep, "|" a pause.
    QString sounds;
    QStringList launches;
    // When set, every launch fails with this reason.
    QString launchFailure;
    struct Message {
        QString prompt;
        int code;
        QString title;
    };
    QList<Message> messages;
    QQueue<int> answers;
    // Runs while a box is open, as the event loop of a real modal box would.
    std::function<void()> whileBoxOpen;
    // Runs before each file is measured, as another program may act at any moment. A pass
    // measures on several threads at once; the fake runs it for one file at a time.
    std::function<void(const QString& path)> beforeFileLength;
    // Runs once a file has been looked at, before the pass reads it, as another program may
    // act between the two.
    std::function<void(const QString& path)> afterFileFacts;
    struct Notification {
        QString summary;
        QString body;
    };
    // Each shown in place of the one before; the last is the one on screen.
    QList<Notification> notifications;
    // The notifications of trouble, which leave the updates' one in place.
    QList<Notification> problems;
    QList<QWidget*> attentionRequests;
    // The tray icon's marked form, as last set.
    bool updatesWaiting = false;
    platform::DesktopRequests desktop;

    QString timeOfDay() override { return time; }
    qint64 fileLength(const QString& path) override {
        if (beforeFileLength) {
            beforeFileLength(path);
        }
        return platform::fileLength(path);
    }
    QString fileDateTime(const QString& path) override {
        return platform::fileDateTime(path, dateTimeFormat);
    }
    std::optional<platform::FileFacts> fileFacts(QByteArrayView storedPath) override {
        if (beforeFileLength) {
            const std::lock_guard oneAtATime(m_measuring);
            beforeFileLength(QString::fromUtf8(storedPath));
        }
        std::optional<platform::FileFacts> facts = platform::fileFacts(storedPath);
        if (afterFileFacts) {
            const std::lock_guard oneAtATime(m_measuring);
            afterFileFacts(QString::fromUtf8(storedPath));
        }
        return facts;
    }
    QString dateTimeText(qint64 modified) override { return dateTimeFormat.text(modified); }
    void beep() override {
        ++beeps;
        sounds += u'b';
    }
    void pauseBeeps() override { sounds += u'|'; }
    void startProgram(const QString& commandLine, int /*windowStyle*/) override {
        launches << commandLine;
        if (!launchFailure.isEmpty()) {
            throw platform::Error(launchFailure);
        }
    }
    int messageBox(const QString& prompt, int code, const QString& title) override {
        messages.append({prompt, code, title});
        if (whileBoxOpen) {
            whileBoxOpen();
        }
        if (!answers.isEmpty()) {
            return answers.dequeue();
        }
        return code == platform::msgbox::kExclamationYesNo ? platform::msgbox::kAnswerNo
                                                           : platform::msgbox::kAnswerOk;
    }

    void notify(const QString& summary, const QString& body) override {
        notifications.append({summary, body});
    }
    void notifyProblem(const QString& summary, const QString& body) override {
        problems.append({summary, body});
    }
    void requestAttention(QWidget& window) override { attentionRequests.append(&window); }
    void showUpdatesWaiting(bool waiting) override { updatesWaiting = waiting; }
    void takeDesktopRequests(platform::DesktopRequests requests) override {
        desktop = std::move(requests);
    }

private:
    std::mutex m_measuring;
};

}  // namespace testsupport
