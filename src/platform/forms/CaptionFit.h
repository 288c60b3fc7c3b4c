#pragma once

class QFont;
class QWidget;

namespace platform::forms {

// Whether every caption of the window's buttons, option buttons, labels and locked text boxes
// shows whole in the room its control's style leaves for text, when drawn in the font.
bool captionsFit(const QWidget& window, const QFont& font);

// The places and sizes of a window are fixed, and the desktop's font or style may be wider
// than the ones they were made for. The window takes the largest size of its font, never more
// than a point below the desktop's, at which no caption is cut off; where even that is too wide,
// the whole window grows, keeping its layout, until every caption fits.
void fitFontToCaptions(QWidget& window);

}  // namespace platform::forms
