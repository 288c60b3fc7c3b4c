#pragma once

#include <QEventLoop>
#include <QString>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/desktop/DesktopSystem.h"
#include "watch/CheckForUpdates.h"

namespace bench {

// The main window's side of a pass, on a connection of its own and with no window to paint.
struct PassFixture : watch::MainWindowControl {
    explicit PassFixture(const QString& storePath);

    // As the main window's load opens them: nothing of the links is read yet.
    void reopen();
    void pass();

    void setWindowStateNormal() override {}
    void execNestedLoop(QEventLoop& loop) override { loop.exec(); }
    void storeIsDamaged(const QString& /*reason*/) override {}

    std::unique_ptr<platform::db::Database> db;
    platform::db::Recordset Data3;
    platform::db::Recordset Data4;
    platform::db::Recordset Data5;
    platform::db::Recordset Data6;
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    platform::DesktopSystem system;
};

}  // namespace bench
