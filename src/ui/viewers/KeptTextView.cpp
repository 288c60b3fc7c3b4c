/*
 * Turns the text kept for an update into a heading and a body, and shows them in a label and a
 * read-only text box. The static functions make the words without touching a widget. Showing a
 * text, reporting a failure and clearing all end in showText, which sets both controls, so the
 * heading and the text change together.
 */
#include "ui/viewers/KeptTextView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>

#include "platform/forms/Geometry.h"

namespace ui {

namespace {

using store::KeptText;

const QString kNothingChosen = QStringLiteral("Choose an update to see the text it added.");

QString bytes(qint64 count) {
    return QLocale::system().toString(count) +
           (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

}  // namespace

// Both controls are children of the window, which deletes them, so this object must not be used
// once the window is gone.
KeptTextView::KeptTextView(QWidget& window, const QRect& headingTwips, const QRect& textTwips)
    : m_heading(new QLabel(kNothingChosen, &window)), m_text(new QPlainTextEdit(&window)) {
    using platform::forms::twipsRect;
    m_heading->setObjectName(QStringLiteral("kept_heading"));
    m_heading->setGeometry(
        twipsRect(headingTwips.x(), headingTwips.y(), headingTwips.width(), headingTwips.height()));
    m_text->setObjectName(QStringLiteral("kept_text"));
    m_text->setGeometry(
        twipsRect(textTwips.x(), textTwips.y(), textTwips.width(), textTwips.height()));
    m_text->setReadOnly(true);
    // A log's lines as they were written, each on one line.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The heading names the text for a screen reader, as a label names its box.
    m_heading->setBuddy(m_text);
    m_heading->setWordWrap(true);
    m_heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setVisible(false);
}

void KeptTextView::setVisible(bool visible) {
    m_heading->setVisible(visible);
    m_text->setVisible(visible);
}

QString KeptTextView::headingOf(const std::optional<KeptText>& kept) {
    if (!kept) {
        return QStringLiteral("No text was kept for this update.");
    }
    const bool added = kept->kind == KeptText::Kind::Added;
    if (kept->binary) {
        return QStringLiteral("binary, %1 %2")
            .arg(bytes(kept->count), added ? QStringLiteral("added") : QStringLiteral("rewritten"));
    }
    QString heading =
        added ? QStringLiteral("Added %1").arg(bytes(kept->count))
              : QStringLiteral("Rewritten: %1 from the file's start").arg(bytes(kept->count));
    // A note ends the heading in place of the remark on the cut and the colon. Without one, 9
    // added bytes give "Added 9 bytes:".
    if (!kept->note.isEmpty()) {
        return heading + QStringLiteral(". ") + kept->note;
    }
    if (kept->leftOut > 0) {
        heading += QStringLiteral("; the first and the last 32 KiB of them are shown");
    }
    return heading + u':';
}

QString KeptTextView::textOf(const KeptText& kept) {
    if (kept.leftOut <= 0) {
        return QString::fromUtf8(kept.text);
    }
    // Relies on the first and last parts being joined in equal lengths: 65536 bytes split at
    // 32768. Each half is decoded by itself, so a character cut at the join cannot merge with
    // bytes from the other side.
    const qsizetype half = kept.text.size() / 2;
    return QString::fromUtf8(kept.text.first(half)) +
           QStringLiteral("\n[… %1 left out …]\n").arg(bytes(kept.leftOut)) +
           QString::fromUtf8(kept.text.sliced(half));
}

QString KeptTextView::firstLineOf(const KeptText& kept) {
    if (kept.binary) {
        return headingOf(kept);
    }
    const qsizetype end = kept.text.indexOf('\n');
    // Without a line break the whole text counts as the first line. simplified also drops the
    // carriage return of a CRLF ending and turns each run of white space into one space.
    return QString::fromUtf8(end < 0 ? kept.text : kept.text.first(end)).simplified();
}

void KeptTextView::showText(const QString& heading, const QString& text) {
    m_heading->setText(heading);
    m_text->setPlainText(text);
}

void KeptTextView::show(const std::optional<KeptText>& kept) {
    // For a binary file or no kept text the heading says it all, and the box is emptied.
    showText(headingOf(kept), kept && !kept->binary ? textOf(*kept) : QString());
}

void KeptTextView::showFailure(const QString& reason) {
    showText(QStringLiteral("The kept text could not be read: %1").arg(reason), QString());
}

void KeptTextView::clear() {
    showText(kNothingChosen, QString());
}

}  // namespace ui
