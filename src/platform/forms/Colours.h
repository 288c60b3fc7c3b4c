#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace platform::forms {

// Fixes the colour a window or control fills its background with, and with it the colour of
// the text drawn on that background (black on a light one, white on a dark one), so that it
// reads as well under a dark desktop palette as under a light one. The background is Window
// (text WindowText) for a window or label, Base (text Text) for a text box.
void fixBackground(QWidget& widget, QPalette::ColorRole background, const QColor& colour);

// The text colour that reads on the background colour.
QColor textColourOn(const QColor& background);

}  // namespace platform::forms
