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

void useDesignFont(QWidget& window, int pixelSize) {
    QFont font = window.font();
    font.setPixelSize(pixelSize);
    window.setFont(font);
}

}  // namespace ui
