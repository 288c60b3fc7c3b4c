// The list reload against a bare query of the two columns and one batch into a list widget with
// uniform item sizes.
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

#include "platform/db/Recordset.h"
#include "platform/forms/ListBox.h"
#include "store/ReloadList.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "ui/ListBoxReloadTarget.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithUpdates(storePath, count);
    auto db = store::openStore(storePath);

    std::unique_ptr<platform::forms::ListBox> List1;
    std::unique_ptr<QListWidget> bareList;
    const auto freshList = [&] {
        List1 = std::make_unique<platform::forms::ListBox>();
        bareList = std::make_unique<QListWidget>();
        bareList->setUniformItemSizes(true);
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
        [&] { bench::bareReload(bare, *bareList); }, freshList);
    bench::printRow(QStringLiteral("list reload, %1 updates").arg(count), reload.ours,
                    reload.baseline, QStringLiteral("ms"), 1.5);
    return 0;
}
