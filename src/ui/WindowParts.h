#pragma once

#include <QRect>
#include <QString>

class QFrame;
class QWidget;

namespace ui {

// A frame without caption at its place in twips, as the windows group their controls in.
QFrame* addFrame(QWidget* parent, const QString& name, const QRect& place);

// The desktop's font at the pixel size that a window's design in twips was drawn for, so that
// every caption fits its control.
void useDesignFont(QWidget& window, int pixelSize);

}  // namespace ui
