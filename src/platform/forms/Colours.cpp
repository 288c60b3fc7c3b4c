/*
 * Sets a widget's fill colour in its own palette and, from that colour's grey value, a matching
 * text colour in the text role paired with the fill role.
 */
#include "platform/forms/Colours.h"

#include <QWidget>

namespace platform::forms {

namespace {

QPalette::ColorRole textRoleOn(QPalette::ColorRole background) {
    switch (background) {
        case QPalette::Base:
            return QPalette::Text;
        case QPalette::Button:
            return QPalette::ButtonText;
        default:
            return QPalette::WindowText;
    }
}

// Half way between black and white, by the eye's weighting of the three colours.
constexpr int kMidLightness = 128;

}  // namespace

QColor textColourOn(const QColor& background) {
    const int lightness = qGray(background.rgb());
    // A grey of 192 gives lightness 192, so black text; 128 still gives black and 127 white.
    return lightness >= kMidLightness ? QColor(Qt::black) : QColor(Qt::white);
}

void fixBackground(QWidget& widget, QPalette::ColorRole background, const QColor& colour) {
    const QColor text = textColourOn(colour);
    // A disabled caption stays readable, half way to its background.
    const QColor disabled =
        QColor((text.red() + colour.red()) / 2, (text.green() + colour.green()) / 2,
               (text.blue() + colour.blue()) / 2);
    QPalette palette = widget.palette();
    palette.setColor(background, colour);
    palette.setColor(QPalette::Active, textRoleOn(background), text);
    palette.setColor(QPalette::Inactive, textRoleOn(background), text);
    // On a fill of 192 the text is black, so disabled text is (0 + 192) / 2 = 96 in each colour.
    palette.setColor(QPalette::Disabled, textRoleOn(background), disabled);
    widget.setPalette(palette);
    if (background == QPalette::Window) {
        // A child widget such as a label does not fill its Window role by itself, and its parent
        // would show through.
        widget.setAutoFillBackground(true);
    }
}

}  // namespace platform::forms
