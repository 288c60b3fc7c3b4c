#include "app/Program.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>

#include "platform/forms/FormRegistry.h"
#include "platform/system/DesktopSystem.h"
#include "store/Store.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"
#include "ui/Pictures.h"

namespace app {

int run(QApplication& application, const QString& storePath) {
    QApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QApplication::setWindowIcon(ui::programIcon());
    // Ties the windows to the desktop entry, for the task bar's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.taskerel.MorvickViewer"));
    // The program ends when no window is loaded, which a hidden window still is.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<platform::db::Database> db;
    try {
        db = store::openStore(storePath);
    } catch (const store::StoreError& error) {
        // Said in the desktop's log too, where a start from the menu leaves its trace.
        qWarning().noquote() << error.message();
        QMessageBox::warning(nullptr, QStringLiteral("Morvick Viewer V3.0"), error.message());
        return 1;
    }

    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    QObject::connect(&windows, &platform::forms::FormRegistry::noWindowLoaded, &application,
                     [] { QCoreApplication::exit(0); });
    windows.show(ui::windows::main);
    return QApplication::exec();
}

}  // namespace app
