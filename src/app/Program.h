#pragma once

#include <QString>

class QApplication;

namespace app {

// Opens the store, builds the windows, shows the main window and runs the program until it
// ends. Returns the program's exit status: non-zero when the store cannot be used.
int run(QApplication& application, const QString& storePath);

}  // namespace app
