/*
 * Puts together the wording of the about window from fixed sentences and the constants in the
 * credits header. aboutText collects the long text as a list of lines and joins them at the end,
 * while labelTexts fills four short labels by position. Both walk through kBetaTesters, so a
 * tester added there appears in the long text and in the third label.
 */
#include "ui/help/AboutText.h"

#include <QStringList>

#include "ui/Credits.h"

namespace ui::about {

namespace {

// Takes each byte as one Latin-1 character, so an accented letter stored as UTF-8 would come out
// as two wrong characters.
QString latin(const char* text) {
    return QLatin1String(text);
}

}  // namespace

QString aboutText() {
    using namespace credits;
    // One entry makes one line and an empty QString a blank one, so "updates, it" stands on a line
    // of its own.
    QStringList lines = {
        QStringLiteral("The reason for this program: Morvick doesn't have a viewer."),
        QStringLiteral("Every bulletin-board operator who uses Morvick knows how much trouble it"),
        QStringLiteral("is to check all of those saved files for updates by hand."),
        QString(),
        QStringLiteral("How does this work."),
        QString(),
        QStringLiteral(
            "It's very simple, you just make a link to one of your Morvick saved files,"),
        QStringLiteral(
            "and type in the appropriate description for it. Now Morvick viewer will check"),
        QStringLiteral(
            "that file for updates every 10,30,60,120,240,720 or 1440 min.'s. If there are any "),
        QStringLiteral("updates, it"),
        QStringLiteral(
            "will tag the update link on the Updates Menu. If you click on the Update link"),
        QStringLiteral(
            "with your mouse, it will show when the update was marked. If you want to see"),
        QStringLiteral(
            "the Update, just click on View Update, and Morvick viewer will open that link"),
        QStringLiteral("in Notepad or Wordpad, here you can edit or print the text, if you like."),
        QString(),
        QStringLiteral("Many thanks to the beta testers, who tried it out on their own boards:"),
    };
    for (const BetaTester& tester : kBetaTesters) {
        // Both values go into one arg call, which fills the places in a single pass: a "%1" inside
        // a name is not filled by the board.
        lines << QStringLiteral("   %1 of %2").arg(latin(tester.name), latin(tester.board));
        lines << QStringLiteral("      BBS : %1   E-Mail : %2")
                     .arg(latin(tester.boardTelephone), latin(tester.email));
    }
    lines << QString()
          << QStringLiteral("New versions and the other programs of %1 wait for you on")
                 .arg(latin(kMaker))
          << QStringLiteral("%1, open day and night. Call in and say hello:").arg(latin(kBoardName))
          << QStringLiteral("   BBS : %1").arg(latin(kBoardTelephone))
          << QStringLiteral("   Voice : %1").arg(latin(kVoiceTelephone))
          << QStringLiteral("   E-Mail : %1").arg(latin(kEmail))
          << QStringLiteral("   WWW : %1").arg(latin(kWeb)) << QString()
          << QStringLiteral("Happy watching, and may your updates always be good news!")
          << latin(kMaker);
    // join puts the break only between lines, so the last one needs its own: "a" and "b" become
    // "a\r\nb\r\n".
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

std::array<QString, 4> labelTexts() {
    using namespace credits;
    QStringList testers;
    for (const BetaTester& tester : kBetaTesters) {
        testers << latin(tester.name);
    }
    // AboutWindow places these by index, so a change of order here needs the same change there.
    // The third holds three line feeds and so takes four lines.
    return {
        QStringLiteral("WWW : %1").arg(latin(kWeb)),
        QStringLiteral("Copyright (C) %1 %2").arg(latin(kYear), latin(kMaker)),
        QStringLiteral("Morvick Viewer V3.0\nProgrammer : %1\nDesign and help texts : %2\n"
                       "Tested by %3")
            .arg(latin(kProgrammers), latin(kMaker), testers.join(QStringLiteral(", "))),
        QStringLiteral("E-Mail : %1").arg(latin(kEmail)),
    };
}

}  // namespace ui::about
