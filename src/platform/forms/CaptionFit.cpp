#include "platform/forms/CaptionFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace platform::forms {

namespace {

// Room a caption leaves free: a button's frame and bevel; a text box's frame and margins.
constexpr int kButtonRoom = 8;
constexpr int kTextBoxRoom = 6;
constexpr int kSmallestPixelSize = 7;

bool fitsIn(const QFontMetrics& metrics, const QString& caption, int width, int height) {
    return metrics.horizontalAdvance(caption) <= width && metrics.height() <= height;
}

}  // namespace

bool captionsFit(const QWidget& window, const QFont& font) {
    const QFontMetrics metrics(font);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!fitsIn(metrics, button->text(), button->width() - kButtonRoom, button->height())) {
            return false;
        }
    }
    for (const QRadioButton* option : window.findChildren<QRadioButton*>()) {
        const QStyle* style = option->style();
        const int indicator =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option) +
            style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
        if (!fitsIn(metrics, option->text(), option->width() - indicator, option->height())) {
            return false;
        }
    }
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (box->isReadOnly() &&
            !fitsIn(metrics, box->text(), box->width() - kTextBoxRoom, box->height())) {
            return false;
        }
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
            continue;
        }
        const QRect room = label->contentsRect();
        const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
        const QRect drawn =
            metrics.boundingRect(QRect(0, 0, room.width(), 1 << 16), flags, label->text());
        if (drawn.width() > room.width() || drawn.height() > room.height()) {
            return false;
        }
    }
    return true;
}

void fitFontToCaptions(QWidget& window) {
    QFont font = window.font();
    for (int size = QFontInfo(font).pixelSize(); size > kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (captionsFit(window, font)) {
            break;
        }
    }
    window.setFont(font);
}

}  // namespace platform::forms
