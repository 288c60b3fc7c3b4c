#pragma once

class QFont;
class QWidget;

namespace platform::forms {

// Whether every caption of the window's buttons, option buttons, labels and locked text boxes
// shows whole in its control's fixed size when drawn in the font.
bool captionsFit(const QWidget& window, const QFont& font);

// The places and sizes of a window are fixed, and the desktop's font may be wider than the one
// they were made for: the window takes the largest size of its font, a pixel at a time, at
// which no caption is cut off.
void fitFontToCaptions(QWidget& window);

}  // namespace platform::forms
