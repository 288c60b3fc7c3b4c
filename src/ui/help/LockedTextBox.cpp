/*
 * Shows text read-only and keeps the string as it was given beside the document, which stores line
 * breaks in its own form.
 */
#include "ui/help/LockedTextBox.h"

namespace ui {

LockedTextBox::LockedTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Comes after setReadOnly, which sets these flags itself and would overwrite them.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void LockedTextBox::setText(const QString& text) {
    m_text = text;
    setPlainText(text);
}

}  // namespace ui
