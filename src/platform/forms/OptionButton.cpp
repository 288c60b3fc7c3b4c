#include "platform/forms/OptionButton.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

#include "platform/forms/Dispatcher.h"

namespace platform::forms {

namespace {

// Set while a group goes back to its choice, so that going back raises nothing.
bool s_restoring = false;

}  // namespace

OptionButton::OptionButton(const QString& caption, QWidget* frame) : QRadioButton(caption, frame) {
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked && !s_restoring) {
            becameChosen();
        }
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click that chose the option has raised Click already; one on the chosen option
        // changes nothing, yet it is that option's click all the same.
        if (!std::exchange(m_choosingByClick, false)) {
            emit Click();
        }
    });
    keepTabOnChosen();
}

QList<OptionButton*> OptionButton::group() const {
    const QWidget* frame = parentWidget();
    return frame != nullptr
               ? frame->findChildren<OptionButton*>(QString(), Qt::FindDirectChildrenOnly)
               : QList<OptionButton*>{};
}

void OptionButton::becameChosen() {
    const QList<OptionButton*> options = group();
    if (verdict(Entry::Choice) == Verdict::Refuse) {
        // While a handler's box is open a screen reader can still toggle an option, but the
        // group takes no action then: it goes back to the option chosen before.
        const QScopedValueRollback restoring(s_restoring, true);
        for (OptionButton* option : options) {
            if (option->m_chosen) {
                option->setChecked(true);
                return;
            }
        }
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
        return;
    }
    for (OptionButton* option : options) {
        option->m_chosen = option == this;
    }
    keepTabOnChosen();
    emit Click();
}

void OptionButton::keepTabOnChosen() const {
    const QList<OptionButton*> options = group();
    if (options.isEmpty()) {
        return;
    }
    const bool anyChosen =
        std::any_of(options.cbegin(), options.cend(), [](const auto* o) { return o->isChecked(); });
    for (OptionButton* option : options) {
        const bool takesTab = anyChosen ? option->isChecked() : option == options.front();
        const int policy = takesTab ? (option->focusPolicy() | Qt::TabFocus)
                                    : (option->focusPolicy() & ~Qt::TabFocus);
        option->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
    }
}

void OptionButton::focusInEvent(QFocusEvent* event) {
    // The toolkit hands Tab to the option last focused; the group keeps it on its choice.
    QRadioButton::focusInEvent(event);
    keepTabOnChosen();
}

void OptionButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            QRadioButton::keyPressEvent(event);
            return;
    }
    event->accept();
    const QList<OptionButton*> options = group();
    const auto count = options.size();
    qsizetype at = options.indexOf(this);
    for (qsizetype tried = 1; tried < count; ++tried) {
        at = (at + step + count) % count;
        OptionButton* next = options[at];
        if (next->isEnabled() && !next->isHidden()) {
            next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            next->click();
            return;
        }
    }
}

void OptionButton::nextCheckState() {
    // Only a click that changes the option comes here.
    m_choosingByClick = true;
    QRadioButton::nextCheckState();
}

}  // namespace platform::forms
