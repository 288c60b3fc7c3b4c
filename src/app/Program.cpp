#include "app/Program.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QMessageBox>

#include "platform/desktop/ActivationToken.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/desktop/OneCopy.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/HandlerScope.h"
#include "store/Store.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"
#include "ui/main/DesktopRequestHandlers.h"

namespace app {

namespace {

// The desktop entry's name, which ties the windows to it and names the program to the compositor.
const QString kDesktopEntry = QStringLiteral("example.taskerel.MorvickViewer");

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

EarlyStart::EarlyStart(const Start& start)
    : m_work(std::async(std::launch::async, [this, start] {
          Outcome outcome;
          if (!start.newInstance) {
              outcome.claim = m_oneCopy.claim(start.storePath, kDesktopEntry);
          }
          // A copy that asked the running one to show, or found it silent, ends without the store.
          if (outcome.claim == platform::OneCopy::Claim::AskedToShow ||
              outcome.claim == platform::OneCopy::Claim::NoAnswer) {
              return outcome;
          }
          try {
              outcome.store = store::openStore(start.storePath, store::WritesTried::Later);
          } catch (const store::StoreError&) {
              outcome.storeFailure = std::current_exception();
          }
          return outcome;
      })) {}

EarlyStart::~EarlyStart() {
    // The thread is done before the copy claim it may still be making goes.
    if (m_work.valid()) {
        m_work.wait();
    }
}

const EarlyStart::Outcome& EarlyStart::outcome() {
    if (!m_outcome) {
        m_outcome = m_work.get();
    }
    return *m_outcome;
}

std::optional<platform::OneCopy::Claim> EarlyStart::claim() {
    return outcome().claim;
}

std::unique_ptr<platform::db::Database> EarlyStart::takeStore() {
    outcome();
    if (m_outcome->storeFailure) {
        std::rethrow_exception(m_outcome->storeFailure);
    }
    return std::move(m_outcome->store);
}

int run(QApplication& application, const Start& start) {
    EarlyStart early(start);
    return run(application, start, early);
}

int run(QApplication& application, const Start& start, EarlyStart& early) {
    QApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QApplication::setWindowIcon(ui::programIcon());
    // Ties the windows to the desktop entry, for the task bar's icon and name.
    QGuiApplication::setDesktopFileName(kDesktopEntry);
    // The program ends when no window is loaded, which a hidden window still is.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::OneCopy& oneCopy = early.oneCopy();
    bool answering = false;
    if (const std::optional<platform::OneCopy::Claim> claim = early.claim()) {
        switch (*claim) {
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
        db = early.takeStore();
    } catch (const store::StoreError& error) {
        return refuseStore(error);
    }

    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    QObject::connect(&windows, &platform::forms::FormRegistry::noWindowLoaded, &application,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&oneCopy, &platform::OneCopy::showRequested, &windows,
                     [&windows](const QString& activationToken) {
                         platform::passActivationToken(activationToken);
                         ui::showCurrentWindow(windows);
                     });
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
