#pragma once

#include <QString>
#include <exception>
#include <future>
#include <memory>
#include <optional>

#include "platform/db/Database.h"
#include "platform/desktop/OneCopy.h"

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

// What a start does before it needs the window system, on a thread of its own from the moment
// this is made, so that the window system's start need not wait for it: the claim on the store
// (unless the start runs a new instance anyway), then, when this copy is to run, the store's
// opening.
class EarlyStart {
public:
    explicit EarlyStart(const Start& start);
    ~EarlyStart();
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    // The claim's outcome, once it is there; nothing for a new instance.
    std::optional<platform::OneCopy::Claim> claim();
    // The opened store, once it is; a store::StoreError when it cannot be used.
    std::unique_ptr<platform::db::Database> takeStore();
    platform::OneCopy& oneCopy() { return m_oneCopy; }

private:
    // What the start-up's own thread hands back: the copy's claim and the opened store, or why not.
    struct Outcome {
        std::optional<platform::OneCopy::Claim> claim;
        std::unique_ptr<platform::db::Database> store;
        std::exception_ptr storeFailure;
    };
    const Outcome& outcome();

    // Made on the thread that makes this, where it answers later starts once it listens.
    platform::OneCopy m_oneCopy;
    std::future<Outcome> m_work;
    std::optional<Outcome> m_outcome;
};

// Opens the store, builds the windows, shows the main window and runs the program until it
// ends. A copy already running on the store is asked to show its window instead, and this one
// ends at once. Returns the program's exit status: non-zero when the store cannot be used.
int run(QApplication& application, const Start& start);
// The same with the claim and the store's opening begun already, for the same start.
int run(QApplication& application, const Start& start, EarlyStart& early);
int run(QApplication& application, const QString& storePath);

}  // namespace app
