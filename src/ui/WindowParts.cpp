/*
 * Builds a sunken box frame as a child of the given parent, which then owns it.
 */
#include "ui/WindowParts.h"

#include <QFrame>

namespace ui {

QFrame* addFrame(QWidget* parent, const QString& name, const QRect& place) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(place);
    return frame;
}

}  // namespace ui
