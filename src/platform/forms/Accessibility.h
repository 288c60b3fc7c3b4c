#pragma once

class QWidget;

namespace platform::forms {

// Makes screen readers see every window of the program as a window (a frame), not as a bare
// pane; done once for the whole program.
void announceWindowsAsFrames();

// Puts the keyboard's Tab order in reading order, whatever order the controls were made in:
// from the top, and from the left within a row, with the controls of each frame together.
void orderTabsByPlace(QWidget& window);

}  // namespace platform::forms
