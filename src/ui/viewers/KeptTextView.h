#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "store/KeptText.h"

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace ui {

// What an update kept of the text its file added, shown below the Updates window's own
// controls when the option asks for it: a heading that says in words what the text is ("Added
// 9 bytes", "Rewritten", "binary, 7 bytes added", why nothing could be read), and the text
// itself, read-only and monospace, as plain text; bytes that are no UTF-8 show as replacement
// characters, and a text cut to its first and last 32 KiB says how much was left out between.
class KeptTextView {
public:
    // Places the heading and the text at their places in twips on the window; hidden until
    // shown.
    KeptTextView(QWidget& window, const QRect& headingTwips, const QRect& textTwips);

    void setVisible(bool visible);
    // The text kept for the update chosen, or none.
    void show(const std::optional<store::KeptText>& kept);
    // The store could not be read.
    void showFailure(const QString& reason);
    // No update chosen.
    void clear();

    // The heading's words for a text, and the text as shown.
    static QString headingOf(const std::optional<store::KeptText>& kept);
    static QString textOf(const store::KeptText& kept);
    // What a notification says of the text after its update's description: its first line, or
    // the heading's words for a binary file; empty where nothing was read.
    static QString firstLineOf(const store::KeptText& kept);

private:
    void showText(const QString& heading, const QString& text);

    QLabel* m_heading;
    QPlainTextEdit* m_text;
};

}  // namespace ui
