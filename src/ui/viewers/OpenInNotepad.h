#pragma once

#include <QString>

namespace platform::forms {
class Form;
}

namespace ui {

// Starts the text viewer on a path box's text: the command line "notepad.exe " and the text as
// it stands. A launch that fails gives the window one message box naming the path and why;
// nothing else changes.
void OpenInNotepad(platform::forms::Form& window, const QString& pathText);

}  // namespace ui
