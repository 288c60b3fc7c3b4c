#pragma once

#include <QString>
#include <future>
#include <memory>

#include "platform/db/Database.h"

class QApplication;

namespace app {

// How the program starts.
struct Start {
    QString storePath;
    // The main window starts minimised, as "Scan Mode" leaves it.
    bool minimized = false;
    // Runs even when a copy already runs on the store.
    bool newInstance = false;
};

// The store, opened on a thread of its own from the moment this is made, so that the window
// system's start need not wait for it.
class StoreOpening {
public:
    explicit StoreOpening(const QString& storePath);
    ~StoreOpening();
    StoreOpening(const StoreOpening&) = delete;
    StoreOpening& operator=(const StoreOpening&) = delete;

    // The opened store, once it is; a store::StoreError when it cannot be used.
    std::unique_ptr<platform::db::Database> take();

private:
    std::future<std::unique_ptr<platform::db::Database>> m_opened;
};

// Opens the store, builds the windows, shows the main window and runs the program until it
// ends. A copy already running on the store is asked to show its window instead, and this one
// ends at once. Returns the program's exit status: non-zero when the store cannot be used.
int run(QApplication& application, const Start& start);
// The same with the store opened already or being opened, from the start's store path.
int run(QApplication& application, const Start& start, StoreOpening& store);
int run(QApplication& application, const QString& storePath);

}  // namespace app
