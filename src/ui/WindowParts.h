#pragma once

#include <QRect>
#include <QString>

class QFrame;
class QWidget;

namespace ui {

// A frame without caption at its place in twips, as the windows group their controls in.
QFrame* addFrame(QWidget* parent, const QString& name, const QRect& place);

}  // namespace ui
