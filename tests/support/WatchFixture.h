#pragma once

#include <QEventLoop>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>

#include "platform/db/Recordset.h"
#include "support/FakeSystem.h"
#include "support/StoreFixture.h"
#include "watch/CheckForUpdates.h"

namespace testsupport {

// The main window as a pass sees it: restores, repaints while the pass waits, alerts and the
// store's damage, counted.
class FakeWindow : public watch::MainWindowControl {
public:
    int restores = 0;
    // The window's repaints while the pass waits: the ticks of a timer of its own.
    int repaints = 0;
    // Runs in each repaint, as a window's own handlers would if they were let in.
    std::function<void()> whileRepainting;
    // The nested event loops the pass ran, each while its work went on off the GUI thread,
    // and what runs as each begins.
    int nestedLoops = 0;
    std::function<void()> beforeNestedLoop;
    QStringList damage;
    // The descriptions each alert named, and how many updates each counted.
    QList<QStringList> alerts;
    QList<qsizetype> counts;
    // Each alert as it came.
    QList<watch::UpdatesAlert> received;
    void setWindowStateNormal() override { ++restores; }
    void updatesAlerted(const watch::UpdatesAlert& alert) override {
        received << alert;
        QStringList named;
        for (const watch::UpdatesAlert::Update& update : alert.first) {
            named << update.description;
        }
        alerts << named;
        counts << alert.count;
    }
    void storeIsDamaged(const QString& reason) override { damage << reason; }
    void execNestedLoop(QEventLoop& loop) override {
        ++nestedLoops;
        if (beforeNestedLoop) {
            beforeNestedLoop();
        }
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, [this] {
            ++repaints;
            if (whileRepainting) {
                whileRepainting();
            }
        });
        repaint.start(1);
        loop.exec();
    }
};

// The main window's side of a pass: its record sets, its state, the fake system and window.
struct Watch {
    explicit Watch(StoreFixture& store) : Watch(store.db()) {}
    explicit Watch(platform::db::Database& db)
        : Data3(db, QStringLiteral("link")),
          Data4(db, QStringLiteral("updates")),
          Data5(db, QStringLiteral("ops")),
          Data6(db, QStringLiteral("temp")) {
        reopen();
    }
    void reopen() {
        for (platform::db::Recordset* recordset : {&Data3, &Data4, &Data5, &Data6}) {
            recordset->open();
        }
    }
    void pass() {
        watch::CheckForUpdates(records, state, system, window);
        // The threads of Qt's pool go back to waiting, as between passes in use. Qt is not built
        // for the thread checker, which cannot see a thread that is just done take the next
        // pass's work from the pool's queue.
        QThreadPool::globalInstance()->waitForDone();
    }

    platform::db::Recordset Data3;
    platform::db::Recordset Data4;
    platform::db::Recordset Data5;
    platform::db::Recordset Data6;
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    FakeSystem system;
    FakeWindow window;
};

}  // namespace testsupport
