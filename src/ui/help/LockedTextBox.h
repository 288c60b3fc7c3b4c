#pragma once

#include <QPlainTextEdit>

namespace ui {

// A locked multi-line text box with a vertical scroll bar: the operator reads, scrolls and
// selects, only code changes it. Its text reads back exactly as it was set, with every blank
// and with each line's carriage return and line feed, which the box shows as one line break.
class LockedTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LockedTextBox(QWidget* parent);

    QString text() const { return m_text; }
    void setText(const QString& text);

private:
    QString m_text;
};

}  // namespace ui
