/*
 * Opens nine of the program's windows under six looks and measures on the real widgets whether
 * their text stands out and fits. The style, palette and font are set on the application first and
 * the fixture is built afterwards, so the windows are made under the look being tested. The test
 * checks the window's size and place, then its labels, text boxes, scroll areas and buttons by
 * type. The slots around it remember the application's font and style and put them back, so one
 * look does not leak into the next.
 */
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

#include "platform/forms/Geometry.h"
#include "support/ProgramFixture.h"

using testsupport::ProgramFixture;

namespace {

// A dark desktop palette, as a dark theme gives one: light text on dark windows and boxes.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    // The disabled group is left out here and gets a grey of its own below. The checks read the
    // active group, so that grey is not measured.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return dark;
}

// How far apart two colours are in lightness, 0 to 255.
int contrast(const QColor& a, const QColor& b) {
    // qGray weighs red, green and blue into one lightness, so two hues of like lightness count as
    // close. Text of 230 on a window of 53 gives 177, which passes kReadable; the disabled grey of
    // 127 there would give 74.
    return std::abs(qGray(a.rgb()) - qGray(b.rgb()));
}

// Text that stands out from its background as black on mid grey does, or better.
constexpr int kReadable = 120;

// The background a widget's text is drawn on: its own if it fills it, else its parent's.
QColor backgroundBehind(const QWidget& widget, QPalette::ColorRole role) {
    const QWidget* filler = &widget;
    // Only the Window role is looked up through the parents; for another role the widget's own
    // palette answers at once. The walk ends at a window at the latest, and a widget that is no
    // window has a parent, so filler does not become null.
    while (role == QPalette::Window && !filler->autoFillBackground() && !filler->isWindow()) {
        filler = filler->parentWidget();
    }
    return filler->palette().color(QPalette::Active, role);
}

// Names the control in a failure message, for example "about/Label1 QLabel".
QString where(const QWidget* control) {
    return control->window()->objectName() + u'/' + control->objectName() + u' ' +
           QString::fromLatin1(control->metaObject()->className());
}

// Whether the caption shows whole in the room the control's style leaves for it.
bool wholeIn(const QWidget& control, const QString& caption, const QRect& room) {
    // The width is held against the room the style leaves, but the height against the whole
    // control. A caption that exactly fills its room still passes.
    return control.fontMetrics().horizontalAdvance(caption) <= room.width() &&
           control.fontMetrics().height() <= control.height();
}

QRect textRoom(const QPushButton& button) {
    QStyleOptionButton option;
    // initFrom copies the button's rectangle, state and font metrics but no button features, so
    // the style answers for a plain push button.
    option.initFrom(&button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

QRect textRoom(const QRadioButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    return button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
}

QRect textRoom(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    // initFrom does not fill in the line width. Left at 0, the frame would be counted as room for
    // text.
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    // A text box keeps two pixels of its contents either side of its text.
    return (box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box) -
            box.textMargins())
        .adjusted(2, 0, -2, 0);
}

}  // namespace

// Every window under the desktop's own looks: its style, a dark palette, a large font.
class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWindowReadsWell_data();
    void everyWindowReadsWell();

private:
    // The font and style name from before the current row; the palette is not kept, as cleanup
    // takes it from the style.
    QFont m_font;
    QString m_style;
};

// Runs before each data row. The style is remembered by name because setStyle deletes the style it
// replaces, so a kept pointer would dangle.
void TestThemes::init() {
    m_font = QApplication::font();
    m_style = QApplication::style()->name();
}

// Runs after each row, skipped and failed ones too. The style goes first, because the standard
// palette is then asked of the style just put back.
void TestThemes::cleanup() {
    QApplication::setStyle(QStyleFactory::create(m_style));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(m_font);
}

void TestThemes::everyWindowReadsWell_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("picker");  // the Link Menu's other page
    // Six looks by nine windows, and L_Menu once more with its other page, make 60 rows. The
    // Adwaita-Dark rows leave dark false, so their colours come from that style's own standard
    // palette.
    const struct {
        const char* name;
        const char* style;
        bool dark;
        double points;
    } looks[] = {{"Fusion", "Fusion", false, 9},
                 {"dark Fusion", "Fusion", true, 9},
                 {"a 16 point font", "Fusion", false, 16},
                 {"dark Fusion, 12 points", "Fusion", true, 12},
                 {"Adwaita-Dark", "Adwaita-Dark", false, 9},
                 {"Adwaita-Dark, 16 points", "Adwaita-Dark", false, 16}};
    for (const auto& look : looks) {
        for (const char* window : {"main", "all_link", "updates", "L_Menu", "config", "help",
                                   "about", "more_options", "link_health"}) {
            for (const bool picker : {false, true}) {
                if (picker && qstrcmp(window, "L_Menu") != 0) {
                    continue;
                }
                QTest::addRow("%s: %s%s", look.name, window, picker ? " picker" : "")
                    << QString::fromLatin1(look.style) << look.dark << look.points
                    << QString::fromLatin1(window) << picker;
            }
        }
    }
}

void TestThemes::everyWindowReadsWell() {
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QFETCH(double, points);
    QFETCH(QString, window);
    QFETCH(bool, picker);
    // Styles come from plugins, so a machine may lack one; its rows are skipped rather than
    // failed.
    if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive)) {
        QSKIP("This style is not installed here.");
    }
    // The style must be in place before the palette line, which may ask it for its standard
    // palette.
    QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    // Starting from the remembered font keeps its family and weight, so a row changes nothing but
    // the size.
    QFont font = m_font;
    font.setPointSizeF(points);
    QApplication::setFont(font);

    ProgramFixture program;
    program.store.addLink(QStringLiteral("News"),
                          program.store.makeFile(QStringLiteral("n.txt"), 2), QStringLiteral("2"));
    platform::forms::Form* form = program.show(window);
    if (picker) {
        program.control<QPushButton>(window, QStringLiteral("Command6"))->click();
    }

    // A larger font makes a larger window of the same layout, whose captions keep to within a
    // point of the desktop's font.
    const QHash<QString, QSize> madeTwips = {
        {"main", {5055, 2370}},   {"all_link", {5175, 3135}},    {"updates", {6495, 2535}},
        {"L_Menu", {5175, 4335}}, {"config", {3135, 3270}},      {"help", {5040, 5040}},
        {"about", {6150, 4215}},  {"more_options", {5775, 2820}}};
    // The size is expected to follow the application's font. The main window's 5055 twips are 337
    // pixels at 8 points, about 379 at 9 and 674 at 16; the check allows one pixel for rounding.
    const QSize made =
        platform::forms::twipsSize(madeTwips[window].width(), madeTwips[window].height());
    // 96 dpi here: 8 points, the size the places were made for, give 15 twips a pixel.
    QVERIFY(std::abs(made.width() - madeTwips[window].width() * points / 8 / 15) <= 1);
    // At least the made size and not exactly it, since a window may grow to hold its captions.
    QVERIFY2(form->width() >= made.width() && form->height() >= made.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(form->width()).arg(form->height())));
    // Grown for its captions or not, it stands in the middle of the screen.
    QCOMPARE(form->frameGeometry(), testsupport::centredFrame(form->size()));
    // QFontInfo tells of the font really matched, not the one asked for. The 0.01 beyond the point
    // keeps a rounding error from failing a font that is exactly one point smaller.
    QVERIFY2(QFontInfo(form->font()).pointSizeF() >= points - 1.01,
             qPrintable(QString::number(QFontInfo(form->font()).pointSizeF())));

    for (const QLabel* label : form->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
            continue;
        }
        QVERIFY2(contrast(label->palette().color(QPalette::Active, QPalette::WindowText),
                          backgroundBehind(*label, QPalette::Window)) >= kReadable,
                 qPrintable(where(label)));
        // Measured with the label's own alignment and wrapping. A wrapped text that needs one line
        // too many comes out taller than the contents and fails, as a long single line does by its
        // width.
        const QRect drawn = label->fontMetrics().boundingRect(
            label->contentsRect(),
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
        QVERIFY2(label->contentsRect().contains(drawn), qPrintable(where(label)));
    }
    for (const QLineEdit* box : form->findChildren<QLineEdit*>()) {
        QVERIFY2(contrast(box->palette().color(QPalette::Active, QPalette::Text),
                          box->palette().color(QPalette::Active, QPalette::Base)) >= kReadable,
                 qPrintable(where(box)));
        // A box that can be edited may hold more than it shows and scroll; a read-only one has to
        // show its text whole.
        if (box->isReadOnly()) {
            QVERIFY2(wholeIn(*box, box->text(), textRoom(*box)), qPrintable(where(box)));
        }
    }
    for (const QAbstractScrollArea* area : form->findChildren<QAbstractScrollArea*>()) {
        QVERIFY2(contrast(area->palette().color(QPalette::Active, QPalette::Text),
                          area->palette().color(QPalette::Active, QPalette::Base)) >= kReadable,
                 qPrintable(where(area)));
    }
    // The about text was written to stand line by line: no line breaks at the box's width.
    if (window == QLatin1String("about")) {
        const auto* text = form->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        QVERIFY(text != nullptr);
        QVERIFY2(QFontInfo(text->font()).pointSizeF() >= points - 1.01,
                 qPrintable(QString::number(QFontInfo(text->font()).pointSizeF())));
        const QFontMetricsF metrics(text->font());
        // The document keeps its margin on both sides inside the viewport: with a margin of 4, a
        // viewport of 300 pixels leaves 292 for a line.
        const double room = text->viewport()->width() - 2 * text->document()->documentMargin();
        for (const QString& line : text->toPlainText().split(u'\n')) {
            QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
        }
    }
    for (const QPushButton* button : form->findChildren<QPushButton*>()) {
        QVERIFY2(wholeIn(*button, button->text(), textRoom(*button)), qPrintable(where(button)));
    }
    // A radio button that does not fill its background is held against the nearest parent that
    // does, or the window.
    for (const QRadioButton* option : form->findChildren<QRadioButton*>()) {
        QVERIFY2(contrast(option->palette().color(QPalette::Active, QPalette::WindowText),
                          backgroundBehind(*option, QPalette::Window)) >= kReadable,
                 qPrintable(where(option)));
        QVERIFY2(wholeIn(*option, option->text(), textRoom(*option)), qPrintable(where(option)));
    }
}

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
