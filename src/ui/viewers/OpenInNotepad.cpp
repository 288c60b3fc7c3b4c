/*
 * Launches the text viewer inside the window's handler wrapper, whose label quotes the path, so a
 * failed start names its file.
 */
#include "ui/viewers/OpenInNotepad.h"

#include "platform/forms/Form.h"
#include "platform/system/System.h"

namespace ui {

void OpenInNotepad(platform::forms::Form& window, const QString& pathText) {
    window.runHandler(QStringLiteral("Opening \"%1\"").arg(pathText), [&] {
        window.system().startProgram(QStringLiteral("notepad.exe ") + pathText,
                                     platform::kWindowStyleNormalFocus);
    });
}

}  // namespace ui
