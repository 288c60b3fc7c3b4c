/*
 * Builds the bordered labels and text boxes that the link pages place at fixed rectangles. Each
 * control is a child of the page passed in, so Qt deletes it with that page.
 */
#include "ui/links/LinkMenuControls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <limits>

namespace ui::linkmenu {

QLabel* makeLabel(QWidget* page, const QString& name, const QString& caption, const QRect& place,
                  Alignment alignment, QWidget* buddy) {
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The | binds tighter than ?:, so Left yields AlignLeft together with AlignVCenter.
    label->setAlignment(alignment == Alignment::Centred ? Qt::AlignCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* makeTextBox(QWidget* page, const QString& name, const QRect& place) {
    auto* box = new QLineEdit(page);
    box->setObjectName(name);
    box->setGeometry(place);
    // A description of any length is kept whole.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

}  // namespace ui::linkmenu
