#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The controls both pages of the Link Menu make alike.
namespace ui::linkmenu {

enum class Alignment { Left, Centred };

// A label with a single border, the caption of the control given as its buddy.
QLabel* makeLabel(QWidget* page, const QString& name, const QString& caption, const QRect& place,
                  Alignment alignment, QWidget* buddy);

// A text box that keeps a description of any length whole.
QLineEdit* makeTextBox(QWidget* page, const QString& name, const QRect& place);

}  // namespace ui::linkmenu
