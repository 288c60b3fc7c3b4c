#pragma once

#include <QList>
#include <QRadioButton>

namespace platform::forms {

// An option button; the options with the same parent (a frame) form a group and exclude each
// other. As on every desktop, the keyboard enters a group at its chosen option (only that one
// takes Tab), and the arrow keys move and choose within it, round from the last to the first.
// Click is raised whenever the option becomes the chosen one, from any source: a click, a key,
// a screen reader's press or toggle, or code; and when the chosen option is clicked again.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString& caption, QWidget* frame);

signals:
    void Click();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override;

private:
    QList<OptionButton*> group() const;
    void becameChosen();
    void keepTabOnChosen() const;

    // Whether this option was the chosen one as of its group's last accepted choice.
    bool m_chosen = false;
    bool m_choosingByClick = false;
};

}  // namespace platform::forms
