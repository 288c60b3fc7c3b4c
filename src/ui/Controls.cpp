/*
 * Builds the frames and push buttons that windows place by a name and a rectangle; each becomes a
 * child of the given parent, which deletes it, so callers may keep plain pointers.
 */
#include "ui/Controls.h"

#include <QFrame>
#include <QPushButton>

namespace ui {

QFrame* addFrame(QWidget* parent, const QString& name, const QRect& place) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(place);
    return frame;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}  // namespace ui
