// Memory, each figure that of a process of its own, taken by turns, on a desktop of their own (a
// virtual screen, openbox, the session and accessibility buses): 20 list reloads of 100,000
// updates, off the GUI thread as the windows reload, with what is resident after the first and
// after the last, against a bare program that reads the same two columns into two string lists
// and sets them as a QStringListModel's rows under a QListView; and at 1,000,000 links the peak
// of a pass that logs a change of each against the bare C pass, what the main window's side
// holds at rest after its passes against a bare C++ program that holds what a pass needs of each
// link (row id, path and stored length), and the All Link's window's list open against a bare
// program holding the link rows and showing their descriptions in such a list. Each is counted
// as the memory it adds to a minimal Qt Widgets program that shows one window.
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/RunOnThreadPool.h"
#include "platform/db/Recordset.h"
#include "platform/forms/ListBox.h"
#include "store/ReloadList.h"
#include "store/Store.h"
#include "support/BarePass.h"
#include "support/BenchSupport.h"
#include "support/Desktop.h"
#include "support/PassFixture.h"
#include "ui/ListBoxReloadTarget.h"

namespace {

constexpr int kReloads = 20;

// What the process holds after the first reload and after the last, the list shown.
QString reloadsAgainAndAgain(const std::function<void()>& reload) {
    QStringList resident;
    for (int i = 0; i < kReloads; ++i) {
        reload();
        QCoreApplication::processEvents();
        if (i == 0 || i == kReloads - 1) {
            resident << QString::number(bench::residentMiB(), 'f', 1);
        }
    }
    return resident.join(u' ');
}

QString reload(const QString& storePath) {
    auto db = store::openStore(storePath);
    platform::db::Recordset Data1(*db, QStringLiteral("updates"));
    Data1.open();
    store::SlotArray LinkDesc;
    store::SlotArray LinkPath;
    platform::forms::ListBox List1;
    List1.show();
    ui::ListBoxReloadTarget box(List1);
    // Off the GUI thread, as the windows reload.
    const store::RunStep offThread = [](const std::function<void()>& step) {
        platform::runOnThreadPool([](QEventLoop& loop) { loop.exec(); }, step);
    };
    return reloadsAgainAndAgain([&] {
        store::ReloadList(Data1, QStringLiteral("desc"), QStringLiteral("path"), LinkDesc, LinkPath,
                          box, offThread);
    });
}

QString bareReload(const QString& storePath) {
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READONLY);
    bench::BareList list;
    list.view.show();
    bench::BareRows rows;
    return reloadsAgainAndAgain([&] { rows = bench::bareReload(db, list.model); });
}

// The main window's side between passes: the pass has logged every change and run again on a
// store where nothing changed since.
std::unique_ptr<bench::PassFixture> atRest(const QString& storePath) {
    auto fixture = std::make_unique<bench::PassFixture>(storePath);
    fixture->pass();
    fixture->pass();
    return fixture;
}

// What a pass needs of each link between passes, as a bare C++ program would hold it: the row
// id, and the path and stored length as UTF-8 strings.
struct LinkToWatch {
    std::int64_t id;
    std::string path;
    std::string dato;
};

std::vector<LinkToWatch> bareAtRest(const QString& storePath) {
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT rowid, path, dato FROM link");
    std::vector<LinkToWatch> links;
    while (query.executeStep()) {
        links.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getString(),
                         query.getColumn(2).getString()});
    }
    return links;
}

// The link table's rows held as UTF-8 strings, as a bare C++ program would keep them for a list.
struct Link {
    std::int64_t id;
    std::string desc;
    std::string path;
    std::string dato;
};

std::vector<Link> bareLinks(const QString& storePath) {
    SQLite::Database db(storePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT rowid, \"Desc\", path, dato FROM link");
    std::vector<Link> links;
    while (query.executeStep()) {
        links.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getString(),
                         query.getColumn(2).getString(), query.getColumn(3).getString()});
    }
    return links;
}

// The All Link's window's side open beside the main window's: its own record set over the links
// on the same connection, its slots and its list.
struct AllLinksOpen {
    explicit AllLinksOpen(platform::db::Database& db) : Data1(db, QStringLiteral("link")) {
        Data1.open();
        List1.show();
        ui::ListBoxReloadTarget box(List1);
        store::ReloadList(Data1, QStringLiteral("Desc"), QStringLiteral("path"), LinkDesc, LinkPath,
                          box);
    }

    platform::db::Recordset Data1;
    store::SlotArray LinkDesc;
    store::SlotArray LinkPath;
    platform::forms::ListBox List1;
};

int child(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString storePath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (mode == QLatin1String("reload") || mode == QLatin1String("bare-reload")) {
        const QString resident =
            mode == QLatin1String("reload") ? reload(storePath) : bareReload(storePath);
        std::printf("%s\n", qPrintable(resident));
        return 0;
    }
    if (mode == QLatin1String("pass")) {
        bench::PassFixture(storePath).pass();
    } else if (mode == QLatin1String("bare-pass")) {
        bench::BarePass(storePath).everyFileChanged();
    }
    // What is held between passes is counted as it stands, not at its peak.
    const bool allLinks = mode == QLatin1String("all-links");
    const bool bareAllLinks = mode == QLatin1String("bare-all-links");
    const bool rest = allLinks || mode == QLatin1String("rest");
    const bool bareRest = mode == QLatin1String("bare-rest");
    const std::unique_ptr<bench::PassFixture> held = rest ? atRest(storePath) : nullptr;
    const std::vector<LinkToWatch> bareToWatch =
        bareRest ? bareAtRest(storePath) : std::vector<LinkToWatch>();
    const std::vector<Link> bareHeld = bareAllLinks ? bareLinks(storePath) : std::vector<Link>();
    const std::unique_ptr<AllLinksOpen> allLinksOpen =
        allLinks ? std::make_unique<AllLinksOpen>(*held->db) : nullptr;
    // The bare list shows the descriptions the bare program holds.
    bench::BareList bareList;
    if (bareAllLinks) {
        QStringList entries;
        entries.reserve(static_cast<qsizetype>(bareHeld.size()));
        for (const Link& link : bareHeld) {
            entries << QString::fromStdString(link.desc);
        }
        bareList.model.setStringList(entries);
        bareList.view.show();
    }
    QWidget window;
    window.resize(337, 158);
    window.show();
    QCoreApplication::processEvents();
    std::printf("%.1f\n",
                rest || bareRest || bareAllLinks ? bench::residentMiB() : bench::peakResidentMiB());
    return 0;
}

// The memory a mode adds to the minimal program, run by turns with it.
bench::Turns addedMemory(const QString& mode, const QString& storePath,
                         const std::function<void()>& prepare, bench::Samples& minimal) {
    const auto peak = [](const QStringList& arguments) {
        return bench::runSelf(arguments).toDouble();
    };
    bench::Turns turns = bench::byTurns(
        5,
        [&] {
            return peak({QStringLiteral("--child"), mode, storePath});
        },
        [&] {
            return peak({QStringLiteral("--child"), QStringLiteral("minimal")});
        },
        prepare);
    minimal.values.insert(minimal.values.end(), turns.baseline.values.begin(),
                          turns.baseline.values.end());
    for (double& value : turns.ours.values) {
        value -= turns.baseline.median();
    }
    return turns;
}

// What reloads again and again add to the minimal program: after the first and after the last,
// run by turns with it.
struct Reloads {
    bench::Samples first;
    bench::Samples last;
};
Reloads reloadsAdded(const QString& mode, const QString& storePath, bench::Samples& minimal) {
    Reloads reloads;
    const bench::Turns turns = bench::byTurns(
        3,
        [&] {
            const QStringList resident =
                bench::runSelf({QStringLiteral("--child"), mode, storePath}).split(u' ');
            reloads.first.values.push_back(resident.value(0).toDouble());
            return resident.value(1).toDouble();
        },
        [&] {
            return bench::runSelf({QStringLiteral("--child"), QStringLiteral("minimal")})
                .toDouble();
        });
    minimal.values.insert(minimal.values.end(), turns.baseline.values.begin(),
                          turns.baseline.values.end());
    reloads.last = turns.ours;
    for (bench::Samples* samples : {&reloads.first, &reloads.last}) {
        for (double& value : samples->values) {
            value -= turns.baseline.median();
        }
    }
    return reloads;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (bench::isChild(argc, argv)) {
        return child(argc, argv);
    }
    // The children show their windows on a desktop of their own.
    const bench::DesktopSession desktop;
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // The pass's rows, and the All Link's one beside them, at ten times as many links.
    const int links = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10 * count;
    QTemporaryDir dir;
    const QString reloadStore = dir.filePath(QStringLiteral("updates.mdb"));
    bench::makeStoreWithUpdates(reloadStore, count);

    bench::Samples minimal;
    const Reloads reload = reloadsAdded(QStringLiteral("reload"), reloadStore, minimal);
    const Reloads bareReload = reloadsAdded(QStringLiteral("bare-reload"), reloadStore, minimal);
    bench::printRow(
        QStringLiteral("memory added after %1 reloads of %2 updates").arg(kReloads).arg(count),
        reload.last, bareReload.last, QStringLiteral("MiB"), 1.5);
    // A full reload builds the whole list anew each time; its growth is held to the bare
    // program's, which does the same.
    const double growth = reload.last.median() / reload.first.median();
    const double bareGrowth = bareReload.last.median() / bareReload.first.median();
    bench::printNote(
        QStringLiteral("memory added after reload 1 and %1, %2 updates").arg(kReloads).arg(count),
        QStringLiteral("%1 -> %2 MiB (%3x); bare %4 -> %5 MiB (%6x)")
            .arg(reload.first.median(), 0, 'f', 1)
            .arg(reload.last.median(), 0, 'f', 1)
            .arg(growth, 0, 'f', 2)
            .arg(bareReload.first.median(), 0, 'f', 1)
            .arg(bareReload.last.median(), 0, 'f', 1)
            .arg(bareGrowth, 0, 'f', 2),
        QStringLiteral("<= bare's growth"), growth <= bareGrowth);
    if (bench::roomForFiles(dir.path(), links)) {
        const QString passStore = bench::makeLinkedStore(dir.path(), links, QStringLiteral("0"));
        const auto allChanged = [&] {
            SQLite::Database db(passStore.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE link SET dato = '0'; DELETE FROM updates; UPDATE temp SET ny = '1'");
        };
        const bench::Turns pass =
            addedMemory(QStringLiteral("pass"), passStore, allChanged, minimal);
        const bench::Turns barePass =
            addedMemory(QStringLiteral("bare-pass"), passStore, allChanged, minimal);
        bench::printRow(QStringLiteral("peak memory added, pass logging %1 changes").arg(links),
                        pass.ours, barePass.ours, QStringLiteral("MiB"), 1.2);
        const bench::Turns rest = addedMemory(QStringLiteral("rest"), passStore, {}, minimal);
        const bench::Turns bareRest =
            addedMemory(QStringLiteral("bare-rest"), passStore, {}, minimal);
        bench::printRow(QStringLiteral("memory at rest with %1 links").arg(links), rest.ours,
                        bareRest.ours, QStringLiteral("MiB"), 1.2);
        const bench::Turns allLinks =
            addedMemory(QStringLiteral("all-links"), passStore, {}, minimal);
        const bench::Turns bareAllLinks =
            addedMemory(QStringLiteral("bare-all-links"), passStore, {}, minimal);
        bench::printRow(QStringLiteral("memory with All Link's open, %1 links").arg(links),
                        allLinks.ours, bareAllLinks.ours, QStringLiteral("MiB"), 1.2);
    } else {
        bench::printSkipped(QStringLiteral("memory, %1 links").arg(links),
                            QStringLiteral("the disk has no room for %1 files").arg(links));
    }
    bench::printNote(QStringLiteral("peak memory, minimal Qt program alone"),
                     QStringLiteral("%1 MiB").arg(bench::withSpread(minimal)),
                     QStringLiteral("reference"), true);
    return 0;
}
