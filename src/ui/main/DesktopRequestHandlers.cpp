#include "ui/main/DesktopRequestHandlers.h"

#include <QApplication>

#include "platform/forms/Dispatcher.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "ui/WindowNames.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/MoreOptionsWindow.h"

namespace ui {

using platform::forms::dispatch;
using platform::forms::Entry;
using platform::forms::Form;
using platform::forms::FormRegistry;

Form* currentWindow(const FormRegistry& windows) {
    Form* main = nullptr;
    const QWidgetList shown = QApplication::topLevelWidgets();
    for (QWidget* widget : shown) {
        auto* form = qobject_cast<Form*>(widget);
        if (form == nullptr || !form->isVisible() || form->isUnloading() ||
            windows.loaded(form->objectName()) != form) {
            continue;
        }
        if (form->objectName() != windows.mainWindow()) {
            return form;
        }
        main = form;
    }
    return main;
}

namespace {

// The window shown returns to the main window as its close box would; the main window, once it
// is shown, or none.
MainWindow* backToMain(FormRegistry& windows) {
    Form* current = currentWindow(windows);
    if (current == nullptr) {
        return nullptr;
    }
    if (current->objectName() != windows.mainWindow()) {
        current->runHandler(QStringLiteral("Back to Main"),
                            [&windows, current] { windows.BackToMain(current); });
    }
    auto* main = qobject_cast<MainWindow*>(windows.loaded(windows.mainWindow()));
    return main != nullptr && main->isVisible() ? main : nullptr;
}

void viewUpdatesNow(FormRegistry& windows) {
    if (MainWindow* main = backToMain(windows)) {
        main->setWindowStateNormal();
        main->runHandler(QStringLiteral("View Updates"), [main] { main->Command2_Click(); });
    }
}

}  // namespace

void showCurrentWindow(const FormRegistry& windows) {
    // A modal box open over the window is raised in its place.
    dispatch(Entry::ShowWindow, nullptr, [&windows] {
        if (Form* current = currentWindow(windows)) {
            current->setWindowStateNormal();
            current->raise();
            current->activateWindow();
        }
    });
}

void viewUpdates(FormRegistry& windows) {
    dispatch(
        Entry::ViewUpdates, &windows, [&windows] { viewUpdatesNow(windows); },
        [&windows] { showCurrentWindow(windows); });
}

void updateNow(FormRegistry& windows) {
    // Chosen while a box is open or a pass runs, it runs once that is over, as a second press of
    // the button would. The main window keeps its state: minimised, the pass runs in Scan mode.
    dispatch(Entry::Request, &windows, [&windows] {
        if (MainWindow* main = backToMain(windows)) {
            main->runHandler(QStringLiteral("Update Now"), [main] { main->Command4_Click(); });
        }
    });
}

void moreOptions(FormRegistry& windows) {
    // Chosen while a box is open or a handler waits, it opens once that is over.
    dispatch(Entry::Request, &windows, [&windows] {
        if (Form* current = currentWindow(windows)) {
            current->runHandler(QStringLiteral("More options"),
                                [&windows, current] { showMoreOptions(windows, *current); });
        }
    });
}

platform::DesktopRequests desktopRequests(FormRegistry& windows) {
    return {.showCurrentWindow = [&windows] { showCurrentWindow(windows); },
            .viewUpdates = [&windows] { viewUpdates(windows); },
            .updateNow = [&windows] { updateNow(windows); },
            .moreOptions = [&windows] { moreOptions(windows); },
            .exitProgram =
                [&windows] { dispatch(Entry::Exit, &windows, [&windows] { windows.End(); }); }};
}

}  // namespace ui
