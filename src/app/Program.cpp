#include "app/Program.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/HandlerScope.h"
#include "platform/system/DesktopSystem.h"
#include "platform/system/OneCopy.h"
#include "store/Store.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"
#include "ui/main/DesktopAnswers.h"

namespace app {

namespace {

void warnSecondCopies(const platform::OneCopy& oneCopy) {
    qWarning().noquote() << QStringLiteral(
                                "morvick-viewer: %1; a second start on this store will run a "
                                "second copy.")
                                .arg(oneCopy.problem());
}

// Says why the store cannot be used, in the desktop's log too, where a start from the menu
// leaves its trace.
int refuseStore(const store::StoreError& error) {
    qWarning().noquote() << error.message();
    // No tick of a window's timer runs while the box is open: nothing is logged to the store.
    const platform::forms::HandlerScope refusing;
    QMessageBox::warning(nullptr, QStringLiteral("Morvick Viewer V3.0"), error.message());
    return 1;
}

}  // namespace

int run(QApplication& application, const QString& storePath) {
    return run(application, Start{.storePath = storePath});
}

StoreOpening::StoreOpening(const QString& storePath)
    : m_opened(std::async(std::launch::async, [storePath] {
          return store::openStore(storePath, store::WritesTried::Later);
      })) {}

StoreOpening::~StoreOpening() = default;

std::unique_ptr<platform::db::Database> StoreOpening::take() {
    return m_opened.get();
}

int run(QApplication& application, const Start& start) {
    StoreOpening store(start.storePath);
    return run(application, start, store);
}

int run(QApplication& application, const Start& start, StoreOpening& store) {
    QApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QApplication::setWindowIcon(ui::programIcon());
    // Ties the windows to the desktop entry, for the task bar's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.taskerel.MorvickViewer"));
    // The program ends when no window is loaded, which a hidden window still is.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::OneCopy oneCopy;
    bool answering = false;
    if (!start.newInstance) {
        switch (oneCopy.claim(start.storePath)) {
            case platform::OneCopy::Claim::First:
                answering = true;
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
                warnSecondCopies(oneCopy);
                break;
        }
    }

    std::unique_ptr<platform::db::Database> db;
    try {
        db = store.take();
    } catch (const store::StoreError& error) {
        return refuseStore(error);
    }

    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    QObject::connect(&windows, &platform::forms::FormRegistry::noWindowLoaded, &application,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&oneCopy, &platform::OneCopy::showRequested, &windows,
                     [&windows] { ui::showCurrentWindow(windows); });
    if (start.minimized) {
        windows.load(ui::windows::main)->setWindowStateMinimised();
    }
    windows.show(ui::windows::main);

    // What the window need not wait for comes once it is on the screen, before the event loop
    // runs a tick: a store that refuses the program's writes is still refused before a pass
    // can log anything.
    try {
        store::tryTheProgramsWrites(*db, start.storePath);
    } catch (const store::StoreError& error) {
        windows.hide(ui::windows::main);
        return refuseStore(error);
    }
    if (answering && !oneCopy.listen()) {
        warnSecondCopies(oneCopy);
    }
    system.takeDesktopRequests(ui::desktopRequests(windows));
    return QApplication::exec();
}

}  // namespace app
