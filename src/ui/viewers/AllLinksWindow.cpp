/*
 * Sets up a viewer window on the link table from which a chosen link's file can be opened. The
 * constructor hands the base class the table, texts and sizes, then adds two buttons and connects
 * the handlers. Choosing an entry shows its path and enables the view button, which clearChoice
 * disables again; the opening itself is left to the base class.
 */
#include "ui/viewers/AllLinksWindow.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "store/Schema.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"

namespace ui {

using platform::forms::twipsRect;

AllLinksWindow::AllLinksWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                               platform::System& system)
    : ViewerWindow(registry, db, system,
                   {.name = windows::allLinks,
                    .caption = QStringLiteral("All Link's"),
                    .widthTwips = 5175,
                    .heightTwips = 3135,
                    .icon = iconOf(pictures::allLinks),
                    .table = store::table::link,
                    .descField = store::field::Desc,
                    .noun = QStringLiteral("link"),
                    .listHeightTwips = 2010,
                    .pathBoxName = QStringLiteral("path_txt"),
                    .pathTopTwips = 2280}) {
    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("View it"),
                         twipsRect(120, 2640, 1095, 375));
    // Stays disabled until List1_Click has a choice that can be viewed.
    Command1->setEnabled(false);
    Command4 = addButton(Frame1, QStringLiteral("Command4"), QStringLiteral("Back to Main"),
                         twipsRect(3960, 2640, 1095, 375));
    setDefaultButton(Command4);

    on(List1, &platform::forms::ListBox::Click, QStringLiteral("Showing the chosen link"),
       [this] { List1_Click(); });
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command4, [this] { Command4_Click(); });
}

void AllLinksWindow::List1_Click() {
    const int r = List1->ListIndex();
    // The list counts from 0 and LinkPath is read from 1: the first entry, index 0, has its path
    // at 1.
    path_txt->setText(LinkPath.at(r + 1));
    // The path is shown either way, but the button is enabled only if choose accepts the entry.
    if (choose(r)) {
        Command1->setEnabled(true);
    }
}

void AllLinksWindow::clearChoice() {
    Command1->setEnabled(false);
}

void AllLinksWindow::Command1_Click() {
    OpenChosenFile();
}

void AllLinksWindow::Command4_Click() {
    registry().BackToMain(this);
}

}  // namespace ui
