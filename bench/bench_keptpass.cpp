// The pass that keeps what each change added ("keep-changes" on) against a bare program in plain
// C and SQLite that stats each file, reads the bytes it added and logs them with its update in
// one transaction with synchronous FULL: a pass in which 100,000 files each grew by 100 bytes,
// in wall and processor time, taken by turns in one process with warm caches, and its peak
// memory, each figure that of a process of its own and counted as what it adds to one that did
// nothing; then the Updates window's choice of an update until its kept text is painted,
// against a bare list widget's choice until the label it sets is painted. The rows of the pass
// with the options off are bench_checkpass's.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Timer.h"
#include "store/KeptText.h"
#include "store/MoreOptions.h"
#include "store/Store.h"
#include "support/BareKeptPass.h"
#include "support/BenchSupport.h"
#include "support/PassFixture.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"

namespace {

constexpr int kFiles = 100'000;
constexpr qint64 kLength = 1000;
constexpr qint64 kGrowth = 100;
constexpr unsigned long kPauseMs = 100;

void keepChanges(const QString& storePath) {
    auto db = store::openStore(storePath);
    store::writeMoreOptions(*db, {{store::findMoreOption(store::option::keepChanges), 1}});
}

// Every file grows by the same lines, and the updates and texts of the run before go, so that
// each run logs into tables of the same size. They go row by row through the connection given,
// the pass's own, as its own removals would: the pass is not told that another program changed
// the store, which it is not in use.
void growEveryFile(const QStringList& files, platform::db::Database& db) {
    const QByteArray added =
        QByteArray("a line the board added ").leftJustified(kGrowth - 1, '.') + '\n';
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::Append)) {
            qFatal("cannot grow %s", qPrintable(path));
        }
        file.write(added);
    }
    db.exec(
        QStringLiteral("DELETE FROM updates WHERE rowid > 0; DELETE FROM morvick_kept_text "
                       "WHERE update_id > 0; DELETE FROM bare_kept WHERE update_id > 0"));
}

// One pass in a process of its own, after the files grew: its peak memory.
double peakOfAPass(const QString& storePath, const QString& who) {
    if (who == QLatin1String("ours")) {
        bench::PassFixture(storePath).pass();
    } else if (who == QLatin1String("bare")) {
        bench::BareKeptPass(storePath).pass();
    }
    return bench::peakResidentMiB();
}

void measurePass() {
    QTemporaryDir dir;
    if (!bench::roomForFiles(dir.path(), kFiles)) {
        bench::printSkipped(QStringLiteral("kept-text pass, N = %1").arg(kFiles),
                            QStringLiteral("the disk has no room for %1 files").arg(kFiles));
        return;
    }
    const QStringList files =
        bench::makeFiles(dir.filePath(QStringLiteral("files")), kFiles, kLength);
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithLinks(storePath, files, QString::number(kLength));
    keepChanges(storePath);
    {
        bench::PassFixture watch(storePath);
        bench::BareKeptPass bare(storePath);
        watch.pass();  // the first look at every file, which later passes compare with
        const auto grow = [&] {
            growEveryFile(files, *watch.db);
            QThread::msleep(kPauseMs);
        };
        grow();
        bare.pass();  // the caches warm for both
        const bench::CostTurns turns = bench::costByTurns(
            7, [&] { return bench::costOf([&] { watch.pass(); }); },
            [&] { return bench::costOf([&] { bare.pass(); }); }, grow);
        bench::printRow(QStringLiteral("kept-text pass, %1 files each grew by %2 bytes / bare C")
                            .arg(kFiles)
                            .arg(kGrowth),
                        turns, 1.3);
        bench::printRow(
            QStringLiteral("processor, kept-text pass, %1 files grew / bare C").arg(kFiles),
            turns.processor.ours, turns.processor.baseline, QStringLiteral("ms"), 1.3);
    }

    const auto peak = [&storePath](const char* who) {
        return [&storePath, who] {
            return bench::runSelf({QStringLiteral("--child"), QStringLiteral("peak"), storePath,
                                   QLatin1String(who)})
                .toDouble();
        };
    };
    bench::Samples nothing;
    const bench::Turns memory = bench::byTurns(
        5,
        [&] {
            nothing.values.push_back(peak("nothing")());
            return peak("ours")();
        },
        peak("bare"),
        [&] {
            const auto db = store::openStore(storePath);
            growEveryFile(files, *db);
        });
    bench::Samples oursAdded;
    bench::Samples bareAdded;
    for (std::size_t i = 0; i < memory.ours.values.size(); ++i) {
        oursAdded.values.push_back(memory.ours.values[i] - nothing.median());
        bareAdded.values.push_back(memory.baseline.values[i] - nothing.median());
    }
    bench::printRow(
        QStringLiteral("peak memory added, kept-text pass, %1 files grew / bare C").arg(kFiles),
        oursAdded, bareAdded, QStringLiteral("MiB"), 1.2);
}

// Paints of one widget, counted as they come.
class Paints : public QObject {
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// Runs events until the widget has painted once more.
void untilPainted(Paints& paints) {
    const int before = paints.count;
    while (paints.count == before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void measureChoice() {
    constexpr int kUpdates = 100'000;
    QTemporaryDir dir;
    const QString storePath = bench::makeLinkedStore(dir.path(), 1, QStringLiteral("8"));
    keepChanges(storePath);
    bench::makeStoreWithUpdates(storePath, kUpdates);
    // Each update keeps a text of a few lines, as the pass writes it.
    {
        auto db = store::openStore(storePath);
        db->beginImmediate();
        store::makeKeptTextGood(*db);
        db->exec(QStringLiteral(
            "INSERT INTO morvick_kept_text SELECT rowid, CAST(path AS BLOB), CAST(dato AS BLOB), "
            "CAST(tid AS BLOB), 'added', CAST('user joined the board\nuser read 12 messages\n"
            "user left the board\n' AS BLOB), 0, 0, 64, '' FROM updates"));
        db->commit();
    }
    auto db = store::openStore(storePath);
    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    platform::forms::Form* updates = windows.show(ui::windows::updates);
    emit updates->findChild<platform::forms::Timer*>(QStringLiteral("Timer1"))->tick();
    auto* list = updates->findChild<platform::forms::ListBox*>(QStringLiteral("List1"));
    auto* text = updates->findChild<QPlainTextEdit*>(QStringLiteral("kept_text"));
    Paints ourPaints(text->viewport());

    QListWidget bareList;
    QLabel bareLabel;
    QStringList entries;
    for (int i = 1; i <= kUpdates; ++i) {
        entries << QStringLiteral("Board file number %1 changed").arg(i);
    }
    bareList.setUniformItemSizes(true);
    bareList.addItems(entries);
    QObject::connect(&bareList, &QListWidget::currentRowChanged, &bareLabel,
                     [&](int row) { bareLabel.setText(entries.at(row)); });
    bareList.show();
    bareLabel.show();
    Paints barePaints(&bareLabel);
    QCoreApplication::processEvents();

    int row = 0;
    const bench::Turns turns = bench::timedByTurns(
        21,
        [&] {
            list->setListIndex(row);
            untilPainted(ourPaints);
        },
        [&] {
            bareList.setCurrentRow(row);
            untilPainted(barePaints);
        },
        [&] { row = (row + 7919) % kUpdates; });
    constexpr double kFrameMs = 1000.0 / 60;
    const double late = turns.ours.median() - turns.baseline.median();
    bench::printNote(
        QStringLiteral("Updates window, a choice until its kept text is painted, %1 updates, "
                       "later than a bare list's choice until its label is")
            .arg(kUpdates),
        QStringLiteral("%1 ms (%2 against %3 ms)")
            .arg(QString::number(late, 'f', 2), bench::withSpread(turns.ours, 2),
                 bench::withSpread(turns.baseline, 2)),
        QStringLiteral("< %1 ms").arg(kFrameMs, 0, 'f', 1), late < kFrameMs);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (bench::isChild(argc, argv)) {
        const QStringList arguments = QCoreApplication::arguments();
        std::printf("%.1f\n", peakOfAPass(arguments[3], arguments[4]));
        return 0;
    }
    measurePass();
    measureChoice();
    return 0;
}
