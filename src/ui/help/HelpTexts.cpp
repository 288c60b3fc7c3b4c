/*
 * Holds the wording of the help subjects as constants, which HelpWindow hands to showSubject when
 * a button is clicked. A subject is a title and a list of pieces; the gaps between pieces are
 * given as numbers of blanks, and no subject contains a line break. The constants are built during
 * static initialisation, so a static initialiser in another source file must not read them. The
 * header's extern declarations give them external linkage, which a const at namespace scope would
 * otherwise lack. The curly quotes need this source to be read as UTF-8.
 */
#include "ui/help/HelpTexts.h"

namespace ui::help {

namespace {

// Makes gaps inside a piece, where blanksBefore cannot reach; a count of 0 gives an empty string.
QString blanks(int count) {
    return QString(count, u' ');
}

}  // namespace

// Stands in the box from the window's construction until the first subject is chosen. showSubject
// replaces it, and nothing in HelpWindow puts it back afterwards.
const QString kLoadText =
    QStringLiteral("Click on one of the subj. and a help text will apper her.\r\n");

// A single piece, so the wide gap has to be part of its text: the first sentence has 36
// characters, 37 blanks follow, and the second sentence starts at offset 73.
const HelpSubject kMainMenu = {
    QStringLiteral("How to use Main Menu"),
    {
        {0, QStringLiteral("There is 9 buttons in the Main Menu.") + blanks(37) +
                QStringLiteral(
                    "you just select one of them and press on it, then a new window will popup. "
                    "You can find more help for eight button her, just click on ex. ‘ All Links ‘ "
                    "and you will get the help file for this.")},
    },
};

// The example of the setting and its outcome are pieces of their own, set off by 114 and 170
// blanks. The 0 of the first piece has no effect, because showSubject reads blanksBefore only from
// the second piece on.
const HelpSubject kConfig = {
    QStringLiteral("How to Config Morvick Viewer V3.0"),
    {
        {0, QStringLiteral(
                "You can config your Morvick Viewer, to scan for updates avery 10, 30, 60, "
                "120, 240, 720 or 1440 minutes. And you can also get it to popup on updates "
                "and/or Beep on updates.")},
        {114, QStringLiteral(
                  "Ex. you have selected scan avery 12 hours whit Popup and Beep on updates.")},
        {170, QStringLiteral(
                  "On avery 12:00:00 and 00:00:00 Morvick View will check for updates, it there "
                  "are any new updates, the Main Menu will popup ( if you are using Scan mode ) "
                  "on your screen and beep 3 times.")},
    },
};

// One piece, so the box is filled once and nothing is added to it.
const HelpSubject kScanMode = {
    QStringLiteral("What is Scan mode :"),
    {
        {0, QStringLiteral(
                "When you puss Scan mode, the Morvick Viewer will minimise the Main Menu, and "
                "start scanning for updates after you configuration in Morvick Viewer. For "
                "getting Main Menu back, you just click on your Start Bar (Power Bar) and "
                "select Morvick Viewer, them it will popup again. You don’t need to use the "
                "Scan Mode, it will check for updates even if it’s not in Scan mode. The "
                "resign for Scan mode is. I do not like to have to many windows on my screen, "
                "so when i puss Scan mode the Morvick Viewer is still running, but i will "
                "first see it when there are any new updates. You can config Morvick Viewer to "
                "popup on updates and/or Beep on updates. You can get more info about this by "
                "pushing the Config button !.")},
    },
};

// The second piece has 0 blanks before it but begins with one of its own, so a single blank parts
// the sentences. Raising the 0 to 1 would make it two.
const HelpSubject kAllLinks = {
    QStringLiteral("View All Links"),
    {
        {0, QStringLiteral(
                "when you press on this one, you will see all your links If you want to see "
                "one of this links, you just press 2 times on the name or press ‘ View it ‘ "
                "and the link will be loaded in to your Notepad, if the file it bigger then "
                "32K the file will be loaded in to Wordpad.")},
        {0, QStringLiteral(
                " You can edit the file if you like or print it out. Just remember if you edit "
                "the file, and save it. It will popup in Updates on the next check ! You can "
                "press on") +
                blanks(2) +
                QStringLiteral(
                    "‘ Update now ‘ after you have edit the file, and remove it from the Updates "
                    "menu..")},
    },
};

// Joined like kAllLinks: the blank between the two pieces is the first character of the second
// one, not a number in front of it.
const HelpSubject kUpdates = {
    QStringLiteral("View Updates / New Updates"),
    {
        {0, QStringLiteral(
                "When one or more of your links are updated, it will popup in to this menu. If "
                "you want to see one of this links, you just press 2 times on the name or "
                "press ‘ View it ‘ and the link will be loaded in to your Notepad. If the file "
                "it bigger then 32K the file will be loaded in to Wordpad. You can edit the "
                "file if you like or print it out. You also can remove the updated link by "
                "pressing on the name first, then press on Remove it. Them the updated link "
                "will be remove from updates !")},
        {0, QStringLiteral(
                " Avery time one of your links are updated, it will be copy over to the update "
                "menu, so it’s possible that the same link is in the update menu more then "
                "ones ! You can config the update notes to beep and/or Popup on updates. You "
                "can see more info about it in ‘ Config ‘")},
    },
};

// Headings and their explanations alternate, and the wider gaps of 101 and 170 blanks set a new
// heading apart from the text before it. The gap of 20 only parts the note about the file from the
// delete instructions it belongs to. As an example of the positions, the first heading has 24
// characters and 55 blanks follow, so its explanation starts at offset 79. The order of the pieces
// is the order on screen.
const HelpSubject kLinkMenu = {
    QStringLiteral("How to use the Links Menu :"),
    {
        {0, QStringLiteral("How to make a new link :")},
        {55, QStringLiteral(
                 "Press on ‘Links Menu‘, then select the path to one of your Morvick Save file. "
                 "Type a description for the link, and press") +
                 blanks(6) +
                 QStringLiteral("‘ Make a new link ‘ and now you have a new link. Easy : )")},
        {101, QStringLiteral("How to Delete a link :")},
        {60, QStringLiteral(
                 "First you click on the name of the link you wish to delete, then press on the "
                 "delete button. Now your link is gone.")},
        {20,
         QStringLiteral("Morvick Viewer will NOT delete the file on your harddrive, only in the "
                        "database.")},
        {170, QStringLiteral("Edit Link:")},
        {80, QStringLiteral(
                 "First you click on the name of the link you wish to edit the description on, "
                 "then press on the edit button.Now you can type a new description for you link.")},
    },
};

// The button showing this text only explains the command; it starts no check for updates.
const HelpSubject kUpdateNow = {
    QStringLiteral("Check for Updates Now :"),
    {
        {0,
         QStringLiteral("When you puss this button Morvick Viewer will check for new updates right "
                        "away.")},
    },
};

}  // namespace ui::help
