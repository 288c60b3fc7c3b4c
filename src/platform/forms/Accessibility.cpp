#include "platform/forms/Accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>

#include "platform/forms/Form.h"

namespace platform::forms {

namespace {

QAccessibleInterface* windowAsFrame(const QString& /*className*/, QObject* object) {
    if (auto* form = qobject_cast<Form*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

// Also a control that Tab passes over for now, as an option not chosen: it keeps its place.
bool takesFocus(const QWidget& widget) {
    return (widget.focusPolicy() & (Qt::TabFocus | Qt::ClickFocus)) != 0 &&
           widget.focusProxy() == nullptr;
}

// The controls inside a part of the window, each frame's controls kept together as one piece
// at the frame's place: pieces from the top, and from the left within a row.
void collectInPlaceOrder(QWidget& window, QWidget& part, QList<QWidget*>& order) {
    QList<QWidget*> pieces;
    for (QObject* child : part.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A list that drops down lives in a window of its own and stays out of the order.
        if (widget != nullptr && !widget->isWindow()) {
            pieces << widget;
        }
    }
    const auto place = [&window](const QWidget* piece) {
        const QPoint corner = piece->mapTo(&window, QPoint(0, 0));
        return std::pair(corner.y(), corner.x());
    };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    for (QWidget* piece : pieces) {
        if (takesFocus(*piece)) {
            order << piece;
        } else {
            collectInPlaceOrder(window, *piece, order);
        }
    }
}

}  // namespace

void announceWindowsAsFrames() {
    static const bool installed = [] {
        QAccessible::installFactory(&windowAsFrame);
        return true;
    }();
    Q_UNUSED(installed);
}

void orderTabsByPlace(QWidget& window) {
    QList<QWidget*> order;
    collectInPlaceOrder(window, window, order);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

}  // namespace platform::forms
