#pragma once

#include <QIcon>

#include "platform/db/Recordset.h"
#include "platform/forms/Form.h"
#include "store/ReloadList.h"
#include "store/ShownRecord.h"
#include "store/SlotArray.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::forms {
class ListBox;
}

namespace ui {

// What the All Links and Updates windows share: Frame1 filling the window, List1 with the
// descriptions of a table's records, loaded by the first tick of Timer1, and "Path :" with the
// locked path box below it, whose file a double-click opens in the text viewer. Each window
// adds its own controls and steps.
class ViewerWindow : public platform::forms::Form {
    Q_OBJECT
public:
    void Timer1_Timer();
    void List1_DblClick();

    int ListPending = 1;
    store::SlotArray LinkDesc;
    store::SlotArray LinkPath;

protected:
    // What tells the two viewer windows apart: names, size, picture and the table they show.
    struct Design {
        QString name;
        QString caption;
        int widthTwips;
        int heightTwips;
        QIcon icon;
        QString table;
        QString descField;
        QString noun;  // what the window calls a record
        int listHeightTwips;
        QString pathBoxName;
        int pathTopTwips;
    };
    ViewerWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                 platform::System& system, const Design& design);

    // Once every control is there: the largest font, up to the window's own, at which every
    // caption fits its control, since the places and sizes are fixed and some desktops' fonts
    // are wider than others.

    void Form_Load() override;
    void Form_Unload() override;
    void ReloadList();
    // The reload right after the record set changed the record of the entry last chosen.
    void ReloadAfter(store::Changed change);
    void OpenChosenFile();
    // Takes the record of the entry at the row as the one shown; after another program's
    // change, says so and lists the records as they stand instead.
    bool choose(int row);
    void showStoredList(store::Since since, const QString& notDone);
    // Leaves nothing shown as chosen.
    virtual void clearChoice() = 0;

    QFrame* Frame1;
    platform::forms::ListBox* List1;
    QLabel* Label1;
    QLineEdit* m_pathBox;
    platform::forms::Timer& Timer1;
    platform::db::Recordset Data1;
    // The record of the entry last chosen, while the list still stands as it was then.
    store::ShownRecord m_shown;
    store::Listed m_listed;

private:
    QString m_descField;
    QString m_noun;
};

}  // namespace ui
