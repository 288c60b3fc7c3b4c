#include "app/Program.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>

#include "platform/forms/FormRegistry.h"
#include "platform/system/desktop/DesktopSystem.h"
#include "platform/system/desktop/OneCopy.h"
#include "store/Store.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"
#include "ui/main/DesktopAnswers.h"

namespace app {

int run(QApplication& application, const QString& storePath) {
    return run(application, Start{.storePath = storePath});
}

int run(QApplication& application, const Start& start) {
    QApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QApplication::setWindowIcon(ui::programIcon());
    // Ties the windows to the desktop entry, for the task bar's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.taskerel.MorvickViewer"));
    // The program ends when no window is loaded, which a hidden window still is.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::OneCopy oneCopy;
    if (!start.newInstance) {
        switch (oneCopy.claim(start.storePath)) {
            case platform::OneCopy::Claim::First:
                break;
            case platform::OneCopy::Claim::AskedToShow:
                return 0;
            case platform::OneCopy::Claim::NoAnswer:
                qWarning().noquote() << QStringLiteral(
                                            "morvick-viewer: %1; start with --new-instance to "
                                            "run another copy on the store anyway.")
                                            .arg(oneCopy.problem());
                return 1;
            case platform::OneCopy::Claim::Unavailable:
                qWarning().noquote() << QStringLiteral(
                                            "morvick-viewer: %1; a second start on this store will "
                                            "run a second copy.")
                                            .arg(oneCopy.problem());
                break;
        }
    }

    std::unique_ptr<platform::db::Database> db;
    try {
        db = store::openStore(start.storePath);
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
    system.takeDesktopRequests(ui::desktopRequests(windows));
    QObject::connect(&oneCopy, &platform::OneCopy::showRequested, &windows,
                     [&windows] { ui::showCurrentWindow(windows); });
    if (start.minimized) {
        windows.load(ui::windows::main)->setWindowStateMinimised();
    }
    windows.show(ui::windows::main);
    return QApplication::exec();
}

}  // namespace app
