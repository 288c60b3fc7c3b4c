// Peak resident memory of a check pass and of a list reload over 100,000 records, each in a
// process of its own, against a minimal Qt Widgets program.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "platform/db/Recordset.h"
#include "platform/forms/ListBox.h"
#include "platform/system/DesktopSystem.h"
#include "store/ReloadList.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "ui/ListWidgetBox.h"
#include "watch/CheckForUpdates.h"

namespace {

struct NoWindow : watch::MainWindowControl {
    void setWindowStateNormal() override {}
    void keepPainting() override {}
};

void pass(const QString& storePath) {
    auto db = store::openStore(storePath);
    platform::db::Recordset Data3(*db, QStringLiteral("link"));
    platform::db::Recordset Data4(*db, QStringLiteral("updates"));
    platform::db::Recordset Data5(*db, QStringLiteral("ops"));
    platform::db::Recordset Data6(*db, QStringLiteral("temp"));
    for (platform::db::Recordset* records : {&Data3, &Data4, &Data5, &Data6}) {
        records->open();
    }
    watch::MainRecordsets records{Data3, Data4, Data5, Data6};
    watch::CheckState state;
    platform::DesktopSystem system;
    NoWindow window;
    watch::CheckForUpdates(records, state, system, window);
}

void reload(const QString& storePath) {
    auto db = store::openStore(storePath);
    platform::db::Recordset Data1(*db, QStringLiteral("updates"));
    Data1.open();
    store::SlotArray<QString> LinkDesc;
    store::SlotArray<QString> LinkPath;
    platform::forms::ListBox List1;
    List1.show();
    ui::ListWidgetBox box(List1);
    store::ReloadList(Data1, QStringLiteral("desc"), QStringLiteral("path"), LinkDesc, LinkPath,
                      box);
    QCoreApplication::processEvents();
}

int child(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("pass")) {
        pass(QString::fromLocal8Bit(argv[3]));
    } else if (mode == QLatin1String("reload")) {
        reload(QString::fromLocal8Bit(argv[3]));
    } else {
        QWidget window;
        window.resize(337, 158);
        window.show();
        QCoreApplication::processEvents();
    }
    std::printf("%.1f\n", bench::peakResidentMiB());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (bench::isChild(argc, argv)) {
        return child(argc, argv);
    }
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString passStore = bench::makeLinkedStore(dir.path(), count, QStringLiteral("0"));
    const QString reloadStore = dir.filePath(QStringLiteral("updates.mdb"));
    bench::makeStoreWithUpdates(reloadStore, count);

    const double baseline =
        bench::runSelf({QStringLiteral("--child"), QStringLiteral("baseline")}).toDouble();
    const double passPeak =
        bench::runSelf({QStringLiteral("--child"), QStringLiteral("pass"), passStore}).toDouble();
    const double reloadPeak =
        bench::runSelf({QStringLiteral("--child"), QStringLiteral("reload"), reloadStore})
            .toDouble();
    for (const auto& [name, peak] :
         {std::pair{QStringLiteral("peak memory, pass logging %1 changes").arg(count), passPeak},
          std::pair{QStringLiteral("peak memory, reload of %1 updates").arg(count), reloadPeak}}) {
        bench::printNote(name,
                         QStringLiteral("%1 MiB, minimal Qt program %2 MiB, +%3 MiB")
                             .arg(peak, 0, 'f', 1)
                             .arg(baseline, 0, 'f', 1)
                             .arg(peak - baseline, 0, 'f', 1),
                         QStringLiteral("<= +50 MiB"), peak - baseline <= 50);
    }
    return 0;
}
