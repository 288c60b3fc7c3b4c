/*
 * Builds the frame, list, buttons and path row at fixed places, and holds two steps for later:
 * shrinking the font until the captions fit, and loading the list once. Qt's parent links own the
 * controls, so the pointers returned are only for use. The font step measures finished controls,
 * so it has to follow the building of them.
 */
#include "ui/viewers/ViewerParts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/Form.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"

namespace ui::viewers {

using platform::forms::twipsRect;

QFrame* addFrame(QWidget& window, int widthTwips, int heightTwips) {
    auto* frame = new QFrame(&window);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(twipsRect(0, 0, widthTwips, heightTwips));
    return frame;
}

platform::forms::ListBox* addList(QFrame* frame, int heightTwips, const QString& caption) {
    auto* list = new platform::forms::ListBox(frame);
    list->setObjectName(QStringLiteral("List1"));
    list->setGeometry(twipsRect(120, 240, 4935, heightTwips));
    list->setAccessibleName(caption);
    return list;
}

QPushButton* addButton(QFrame* frame, const QString& name, const QString& caption, int left,
                       int top, int width, bool enabled) {
    auto* button = new QPushButton(caption, frame);
    button->setObjectName(name);
    button->setGeometry(twipsRect(left, top, width, 375));
    // Qt turns this on for buttons in a dialog, where the focused one would then take Enter from
    // the default button.
    button->setAutoDefault(false);
    button->setEnabled(enabled);
    return button;
}

PathRow addPathRow(QFrame* frame, const QString& boxName, int topTwips) {
    auto* label = new QLabel(QStringLiteral("Path :"), frame);
    label->setObjectName(QStringLiteral("Label1"));
    // The label ends at 120 + 495 = 615, which is 15 twips past the path box's left edge at 600.
    label->setGeometry(twipsRect(120, topTwips, 495, 285));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setIndent(1);

    auto* box = new QLineEdit(frame);
    box->setObjectName(boxName);
    // The right edge, 600 + 4455 = 5055, lines up with that of the list, 120 + 4935.
    box->setGeometry(twipsRect(600, topTwips, 4455, 285));
    box->setReadOnly(true);
    label->setBuddy(box);
    // The label's box reaches a pixel into the path box; drawn over it, it stays whole.
    label->raise();
    return {label, box};
}

namespace {

// Room kept free beside a caption: a button's frame and bevel, a pixel on each side inside a
// label's box.
constexpr int kButtonPadding = 8;
constexpr int kLabelPadding = 2;
constexpr int kSmallestPixelSize = 8;

// Tests a candidate font before it is set on the window. The search for children goes through all
// levels, so controls inside the frame count too, and the first caption that does not fit ends it.
// A button 81 pixels wide, for example, has room for a caption of 81 - 8 = 73.
bool captionsFit(const QWidget& window, const QFontMetrics& metrics) {
    const auto fits = [&](const QString& caption, const QRect& room, int padding) {
        return metrics.horizontalAdvance(caption) <= room.width() - padding &&
               metrics.height() <= room.height();
    };
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!fits(button->text(), button->rect(), kButtonPadding)) {
            return false;
        }
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!fits(label->text(), label->contentsRect(), kLabelPadding)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void fitFontToCaptions(QWidget& window) {
    QFont font = window.font();
    // QFontInfo gives the size in pixels even for a font set in points, where QFont itself would
    // return -1. If no size fits, the loop ends with the font at 8 pixels; a font that starts
    // below 8 is left alone.
    for (int size = QFontInfo(font).pixelSize(); size >= kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (captionsFit(window, QFontMetrics(font))) {
            break;
        }
    }
    window.setFont(font);
}

void loadListOnce(int& ListPending, const std::function<void()>& ReloadList) {
    platform::forms::Form::trapped(
        [&] {
            // Only the value 1 asks for a load. Both the normal path and the failure path end with
            // 2, so a failed load is not tried again on the next tick.
            if (ListPending == 1) {
                ReloadList();
            }
            ListPending = 2;
        },
        [&] { ListPending = 2; });
}

}  // namespace ui::viewers
