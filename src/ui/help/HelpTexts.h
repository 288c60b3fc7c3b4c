#pragma once

#include <QList>
#include <QString>

namespace ui::help {

// A piece of a help text, set after the given number of blanks behind the text before it.
struct HelpPiece {
    int blanksBefore;
    QString text;
};

// A subject of the help window: its title and its text in pieces. The first piece replaces
// what the body box held; each further one is added to what the box then holds.
struct HelpSubject {
    QString title;
    QList<HelpPiece> pieces;
};

// What the body box holds before a subject is chosen.
extern const QString kLoadText;

extern const HelpSubject kMainMenu;
extern const HelpSubject kConfig;
extern const HelpSubject kScanMode;
extern const HelpSubject kAllLinks;
extern const HelpSubject kUpdates;
extern const HelpSubject kLinkMenu;
extern const HelpSubject kUpdateNow;

}  // namespace ui::help
