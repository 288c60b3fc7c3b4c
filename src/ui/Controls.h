#pragma once

#include <QRect>
#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace ui {

// A frame without caption at its place in twips, as the windows group their controls in.
QFrame* addFrame(QWidget* parent, const QString& name, const QRect& place);

// A push button at its place in twips. The window decides what Enter presses, so the button
// never makes itself the default by taking the focus.
QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& place);

}  // namespace ui
