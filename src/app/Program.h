#pragma once

#include <QString>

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

// Opens the store, builds the windows, shows the main window and runs the program until it
// ends. A copy already running on the store is asked to show its window instead, and this one
// ends at once. Returns the program's exit status: non-zero when the store cannot be used.
int run(QApplication& application, const Start& start);
int run(QApplication& application, const QString& storePath);

}  // namespace app
