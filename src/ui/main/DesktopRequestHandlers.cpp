#include "ui/main/DesktopRequestHandlers.h"

#include <QApplication>

#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/HandlerScope.h"
#include "ui/WindowNames.h"
#include "ui/main/MainWindow.h"

namespace ui {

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

void showCurrentWindow(const FormRegistry& windows) {
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
        return;
    }
    if (Form* current = currentWindow(windows)) {
        current->setWindowStateNormal();
        current->raise();
        current->activateWindow();
    }
}

void viewUpdates(FormRegistry& windows) {
    if (QApplication::activeModalWidget() != nullptr || platform::forms::HandlerScope::active()) {
        showCurrentWindow(windows);
        return;
    }
    Form* current = currentWindow(windows);
    if (current == nullptr) {
        return;
    }
    if (current->objectName() != windows.mainWindow()) {
        current->runHandler(QStringLiteral("Back to Main"),
                            [&windows, current] { windows.BackToMain(current); });
    }
    auto* main = qobject_cast<MainWindow*>(windows.loaded(windows.mainWindow()));
    if (main == nullptr || !main->isVisible()) {
        return;
    }
    main->setWindowStateNormal();
    main->runHandler(QStringLiteral("View Updates"), [main] { main->Command2_Click(); });
}

platform::DesktopRequests desktopRequests(FormRegistry& windows) {
    return {.showCurrentWindow = [&windows] { showCurrentWindow(windows); },
            .viewUpdates = [&windows] { viewUpdates(windows); },
            .exitProgram = [&windows] { windows.End(); }};
}

}  // namespace ui
