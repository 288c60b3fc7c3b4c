// The list reload against a bare query of the two columns and one batch into a QStringListModel
// under a QListView with uniform item sizes, on a desktop of their own (a virtual screen,
// openbox, the session and accessibility buses).
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/Recordset.h"
#include "platform/forms/ListBox.h"
#include "store/ReloadList.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "support/Desktop.h"
#include "ui/ListBoxReloadTarget.h"

int main(int argc, char* argv[]) {
    const bench::DesktopSession desktop;
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithUpdates(storePath, count);
    auto db = store::openStore(storePath);

    std::unique_ptr<platform::forms::ListBox> List1;
    std::unique_ptr<bench::BareList> bareList;
    const auto freshList = [&] {
        List1 = std::make_unique<platform::forms::ListBox>();
        bareList = std::make_unique<bench::BareList>();
    };

    platform::db::Recordset Data1(*db, QStringLiteral("updates"));
    Data1.open();
    store::SlotArray LinkDesc;
    store::SlotArray LinkPath;
    SQLite::Database bare(storePath.toStdString(), SQLite::OPEN_READONLY);
    const bench::Turns reload = bench::timedByTurns(
        11,
        [&] {
            ui::ListBoxReloadTarget box(*List1);
            store::ReloadList(Data1, QStringLiteral("desc"), QStringLiteral("path"), LinkDesc,
                              LinkPath, box);
        },
        [&] { bench::bareReload(bare, bareList->model); }, freshList);
    bench::printRow(QStringLiteral("list reload, %1 updates").arg(count), reload.ours,
                    reload.baseline, QStringLiteral("ms"), 1.5);
    return 0;
}
