#include "platform/forms/CaptionFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <cmath>
#include <utility>

namespace platform::forms {

namespace {

// A caption drawn right against a button's bevel looks cut off even where it is whole.
constexpr int kButtonRoom = 6;
// A text box keeps two pixels either side of its text inside its contents.
constexpr int kTextBoxMargin = 2;
// How far a window may grow, a sixteenth at a time, before its captions fit.
constexpr int kGrowthSteps = 16;
constexpr double kGrowthStep = 1.0 / 16;
constexpr double kPointStep = 0.25;

// The style says how wide the room for a caption is; a line of text is seen whole as long as the
// control is as tall as it.
bool fitsIn(const QFontMetrics& metrics, const QString& caption, const QRect& room,
            const QWidget& control) {
    return metrics.horizontalAdvance(caption) <= room.width() &&
           metrics.height() <= control.height();
}

QRect buttonRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect contents =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QRect bevel = button.rect().adjusted(kButtonRoom / 2, 0, -kButtonRoom / 2, 0);
    return contents.intersected(bevel);
}

QRect optionRoom(const QRadioButton& option) {
    QStyleOptionButton style;
    style.initFrom(&option);
    style.text = option.text();
    return option.style()->subElementRect(QStyle::SE_RadioButtonContents, &style, &option);
}

QRect textBoxRoom(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box.isReadOnly()) {
        option.state |= QStyle::State_ReadOnly;
    }
    const QRect contents =
        box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box) - box.textMargins();
    return contents.adjusted(kTextBoxMargin, 0, -kTextBoxMargin, 0);
}

bool labelFits(const QLabel& label, const QFontMetrics& metrics) {
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                               -label.margin());
    // A framed label without an indent of its own keeps half an "x" from its frame.
    const int indent = label.indent() >= 0 || label.frameWidth() == 0
                           ? std::max(label.indent(), 0)
                           : metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    const Qt::Alignment alignment = label.alignment();
    if ((alignment & Qt::AlignLeft) != 0) {
        room.setLeft(room.left() + indent);
    } else if ((alignment & Qt::AlignRight) != 0) {
        room.setRight(room.right() - indent);
    }
    const int flags = label.wordWrap() ? Qt::TextWordWrap : 0;
    const QRect drawn =
        metrics.boundingRect(QRect(0, 0, room.width(), 1 << 16), flags, label.text());
    return drawn.width() <= room.width() && drawn.height() <= room.height();
}

// The controls whose places the window's code set, with those places: a plain frame holds
// placed controls; any other control lays out its own insides.
void collectPlaced(QWidget& part, QList<std::pair<QWidget*, QRect>>& placed) {
    for (QObject* child : part.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) {
            continue;
        }
        placed.append({widget, widget->geometry()});
        const QByteArray kind = widget->metaObject()->className();
        if (kind == "QFrame" || kind == "QWidget" || kind == "QGroupBox") {
            collectPlaced(*widget, placed);
        }
    }
}

QRect scaled(const QRect& place, double factor) {
    const auto by = [factor](int value) { return static_cast<int>(std::lround(value * factor)); };
    return QRect(by(place.left()), by(place.top()), by(place.width()), by(place.height()));
}

}  // namespace

bool captionsFit(const QWidget& window, const QFont& font) {
    const QFontMetrics metrics(font);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!fitsIn(metrics, button->text(), buttonRoom(*button), *button)) {
            return false;
        }
    }
    for (const QRadioButton* option : window.findChildren<QRadioButton*>()) {
        if (!fitsIn(metrics, option->text(), optionRoom(*option), *option)) {
            return false;
        }
    }
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (box->isReadOnly() && !fitsIn(metrics, box->text(), textBoxRoom(*box), *box)) {
            return false;
        }
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !labelFits(*label, metrics)) {
            return false;
        }
    }
    return true;
}

void fitFontToCaptions(QWidget& window) {
    // A style sets its margins when it polishes a control, which would otherwise come with the
    // first show, after this.
    window.ensurePolished();
    const QFont desktop = window.font();
    // A font given in pixels steps a pixel at a time, one given in points a quarter point.
    const bool inPoints = desktop.pointSizeF() > 0;
    const double largest = inPoints ? desktop.pointSizeF() : desktop.pixelSize();
    const double step = inPoints ? kPointStep : 1.0;
    const QFontInfo drawn(desktop);
    const double onePoint = inPoints ? 1.0 : drawn.pixelSize() / drawn.pointSizeF();
    const double smallest = largest - onePoint;

    QList<std::pair<QWidget*, QRect>> placed;
    collectPlaced(window, placed);
    const QSize made = window.size();
    QFont font = desktop;
    for (int growth = 0; growth <= kGrowthSteps; ++growth) {
        const double factor = 1.0 + growth * kGrowthStep;
        if (growth > 0) {
            window.setFixedSize(scaled(QRect(QPoint(), made), factor).size());
            for (const auto& [control, place] : std::as_const(placed)) {
                control->setGeometry(scaled(place, factor));
            }
        }
        for (int shrink = 0; largest - shrink * step >= smallest - 1e-9; ++shrink) {
            const double size = largest - shrink * step;
            if (inPoints) {
                font.setPointSizeF(size);
            } else {
                font.setPixelSize(static_cast<int>(size));
            }
            if (captionsFit(window, font)) {
                window.setFont(shrink == 0 ? desktop : font);
                return;
            }
        }
    }
    window.setFont(font);
}

}  // namespace platform::forms
