#pragma once

#include <QList>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"
#include "watch/CheckForUpdates.h"
#include "watch/CheckSchedule.h"
#include "watch/LinkHealth.h"

class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class System;
}

namespace watch {
class WatchBetweenPasses;
class WatchStatus;
}  // namespace watch

namespace ui {

class UnseenUpdates;

// The main window: the hub of the program. It runs the watch from its timers, animates its
// status strip, its caption and its "View Updates" button, and opens the other windows. With the
// option "Notice changes at once" on, it watches the linked files' folders while it is loaded,
// and runs a pass over the links that changed between the passes of its schedule.
class MainWindow : public platform::forms::Form, public watch::MainWindowControl {
    Q_OBJECT
public:
    // unseen: the updates not yet seen, which outlive this window's load.
    MainWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
               platform::System& system, UnseenUpdates& unseen, watch::WatchStatus& watchStatus);
    ~MainWindow() override;

    void CheckForUpdates();
    void ExitProgram();
    void setWindowStateNormal() override;
    void execNestedLoop(QEventLoop& loop) override;
    void storeIsDamaged(const QString& reason) override;
    void updatesAlerted(const watch::UpdatesAlert& alert) override;

    void Command1_Click();   // "View All links"
    void Command2_Click();   // "View Updates"
    void Command3_Click();   // "Links Menu"
    void Command4_Click();   // "Update Now"
    void Command7_Click();   // "Help"
    void Command8_Click();   // "Scan Mode"
    void Command9_Click();   // "Config"
    void Command12_Click();  // "Exit"

    void Timer1_Timer();  // banner
    void Timer2_Timer();  // caption while minimised
    void Timer3_Timer();  // check schedule
    void Timer4_Timer();  // "New Updates" blink

    int BannerStep = 1;
    int CaptionStep = 1;
    int BlinkPhase = 1;
    bool UpdatesWaiting = false;    // the flag as the blink last read it
    watch::ScheduleState schedule;  // FirstCheckPending
    watch::CheckState check;        // UpdatesFound and the alert to come

protected:
    void Form_Load() override;
    // Escape leaves this window as it is: a stray key press must not end the watch.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openWindow(const QString& name, bool unloadFirst);
    void reportStoreFailure(const QString& what, const QString& reason);

    // The watch between passes, from the options as the store holds them at the load.
    void readWatchOptions();
    void startWatch(std::chrono::seconds pollInterval);
    void stopWatch();
    void watchOptionsSaved(bool watchOn, std::chrono::seconds pollInterval);
    // What the watch starts comes in as a request from outside, inside a handler of this window.
    void enterFromWatch(QObject* context, std::function<void()> steps);
    void tellMissing(const QList<watch::LinkHealth::Link>& named, qsizetype more);

    platform::System& m_system;
    UnseenUpdates& m_unseen;
    watch::WatchStatus& m_watchStatus;
    std::unique_ptr<watch::WatchBetweenPasses> m_watch;
    QMetaObject::Connection m_watchOptions;

    QFrame* Frame1;
    QLabel* Image1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command9;
    QPushButton* Command12;
    QLabel* lb_text;

    platform::forms::Timer& Timer1;
    platform::forms::Timer& Timer2;
    platform::forms::Timer& Timer3;
    platform::forms::Timer& Timer4;

    platform::db::Recordset Data3;  // link
    platform::db::Recordset Data4;  // updates
    platform::db::Recordset Data5;  // ops
    platform::db::Recordset Data6;  // temp
    watch::MainRecordsets m_records{Data3, Data4, Data5, Data6};
};

}  // namespace ui
