// The longest time the main window goes without a frame while a pass runs. A watcher asks the
// window for a repaint every few milliseconds, as a window dragged across it would, and notes
// when each paint comes. Passes over 100,000 and 1,000,000 links with nothing changed and with
// every file changed, and one that waits 3 s for a store another program holds; beside them,
// the same window at rest, alone and while another program holds the store (its write lock,
// its exclusive lock) or commits a large write; and an operator's action that must wait for a
// held store, the settings' "Save", with the settings window watched. The windows show on a
// desktop of their own: a virtual screen, openbox, the session and accessibility buses.
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/FormRegistry.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "support/Desktop.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"

namespace {

constexpr int kAskEveryMs = 5;
constexpr double kGoalMs = 100;

class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window) : m_window(window) {
        window->installEventFilter(this);
        connect(&m_asking, &QTimer::timeout, window, [window] { window->update(); });
        m_asking.setTimerType(Qt::PreciseTimer);
    }

    // The longest gap between frames, in milliseconds, while the work runs; the start and the
    // end count as frames.
    double longestGap(const std::function<void()>& work) {
        m_frames.clear();
        m_clock.start();
        m_asking.start(kAskEveryMs);
        work();
        m_frames.push_back(m_clock.nsecsElapsed());
        m_asking.stop();
        double longest = 0;
        qint64 previous = 0;
        for (const qint64 frame : m_frames) {
            longest = std::max(longest, static_cast<double>(frame - previous) / 1e6);
            previous = frame;
        }
        return longest;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Paint && m_clock.isValid()) {
            m_frames.push_back(m_clock.nsecsElapsed());
        }
        return false;
    }

private:
    QWidget* m_window;
    QTimer m_asking;
    QElapsedTimer m_clock;
    std::vector<qint64> m_frames;
};

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Another program's hold on the store: the lock its BEGIN takes ("IMMEDIATE" or "EXCLUSIVE"),
// for the time given, from a thread of its own; returns once the lock is taken.
std::thread holdTheStore(const QString& storePath, const char* begin,
                         std::chrono::milliseconds time) {
    auto taken = std::make_shared<std::latch>(1);
    std::thread holder([storePath, begin, time, taken] {
        SQLite::Database other(storePath.toStdString(), SQLite::OPEN_READWRITE);
        other.exec(std::string("BEGIN ") + begin);
        taken->count_down();
        std::this_thread::sleep_for(time);
        other.exec("COMMIT");
    });
    taken->wait();
    return holder;
}

// The window left to itself while another program's work runs on a thread of its own.
void atRestWhile(const std::function<void()>& otherProgram) {
    std::atomic<bool> done = false;
    std::thread other([&] {
        otherProgram();
        done = true;
    });
    while (!done) {
        settle(kAskEveryMs);
    }
    other.join();
}

constexpr int kLargeWriteRows = 1000000;

// Another program's large write: one commit of many rows, through the rollback journal.
void largeWrite(const QString& storePath) {
    SQLite::Database other(storePath.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("PRAGMA journal_mode = DELETE");
    other.exec("CREATE TABLE IF NOT EXISTS other_rows (n, text)");
    other.exec("DELETE FROM other_rows");
    other.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kLargeWriteRows) +
        ") INSERT INTO other_rows SELECT i, printf('row %08d of another program', i) FROM n");
}

// The settings' "Save" while another program holds the store 1 s with its exclusive lock: the
// settings window repaints while "Save" waits, then the main window comes back, loaded afresh.
void saveWhileHeld(platform::forms::FormRegistry& windows, const QString& storePath, int count,
                   int runs) {
    bench::Samples gaps;
    for (int run = 0; run < runs; ++run) {
        windows.loaded(ui::windows::main)
            ->findChild<QPushButton*>(QStringLiteral("Command9"))  // "Config"
            ->click();
        QWidget* config = windows.loaded(ui::windows::config);
        FrameWatch watch(config);
        settle(200);
        auto* save = config->findChild<QPushButton*>(QStringLiteral("Command1"));
        gaps.values.push_back(watch.longestGap([&] {
            std::thread holder = holdTheStore(storePath, "EXCLUSIVE", std::chrono::seconds(1));
            save->click();
            holder.join();
        }));
        settle(1500);  // the first pass of the main window loaded afresh has run
    }
    bench::printNote(QStringLiteral("longest gap between frames, the settings' \"Save\" while "
                                    "another program holds the store 1 s (BEGIN EXCLUSIVE), N = %1")
                         .arg(count),
                     QStringLiteral("%1 ms").arg(bench::withSpread(gaps)),
                     QStringLiteral("<= %1 ms").arg(kGoalMs), gaps.most() <= kGoalMs);
}

void measure(int count, int runs) {
    QTemporaryDir dir;
    if (!bench::roomForFiles(dir.path(), count)) {
        bench::printSkipped(QStringLiteral("frames during a pass, N = %1").arg(count),
                            QStringLiteral("the disk has no room for %1 files").arg(count));
        return;
    }
    const QString storePath = bench::makeLinkedStore(dir.path(), count, QStringLiteral("8"));
    SQLite::Database other(storePath.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE ops SET pou = '2', bou = '2'");
    auto db = store::openStore(storePath);
    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    QWidget* main = windows.show(ui::windows::main);
    FrameWatch watch(main);
    auto* updateNow = main->findChild<QPushButton*>(QStringLiteral("Command4"));
    settle(1500);  // the first pass after the load has run

    const auto pass = [&] { updateNow->click(); };
    struct Scenario {
        QString name;
        std::function<void()> prepare;
        std::function<void()> work;
    };
    const Scenario scenarios[] = {
        {QStringLiteral("the window at rest, 1 s"), {}, [] { settle(1000); }},
        {QStringLiteral("pass, nothing changed"), {}, pass},
        {QStringLiteral("pass, every file changed"),
         [&] { other.exec("UPDATE link SET dato = '0'; DELETE FROM updates"); }, pass},
        {QStringLiteral("pass, the store held 3 s by another program"),
         {},
         [&] {
             std::thread holder = holdTheStore(storePath, "IMMEDIATE", std::chrono::seconds(3));
             pass();
             holder.join();
         }},
        {QStringLiteral("at rest, the store held 3 s by another program (BEGIN IMMEDIATE)"),
         {},
         [&] {
             atRestWhile(
                 [&] { holdTheStore(storePath, "IMMEDIATE", std::chrono::seconds(3)).join(); });
         }},
        {QStringLiteral("at rest, the store held 3 s by another program (BEGIN EXCLUSIVE)"),
         {},
         [&] {
             atRestWhile(
                 [&] { holdTheStore(storePath, "EXCLUSIVE", std::chrono::seconds(3)).join(); });
         }},
        {QStringLiteral("at rest, another program commits %1 rows (rollback journal)")
             .arg(kLargeWriteRows),
         {},
         [&] { atRestWhile([&] { largeWrite(storePath); }); }},
    };
    double atRest = 0;
    for (const Scenario& scenario : scenarios) {
        bench::Samples gaps;
        for (int run = 0; run < runs; ++run) {
            if (scenario.prepare) {
                scenario.prepare();
            }
            gaps.values.push_back(watch.longestGap(scenario.work));
            settle(100);
        }
        const QString name =
            QStringLiteral("longest gap between frames, %1, N = %2").arg(scenario.name).arg(count);
        if (atRest == 0) {
            atRest = gaps.median();
            bench::printNote(name, QStringLiteral("%1 ms").arg(bench::withSpread(gaps)),
                             QStringLiteral("reference"), true);
            continue;
        }
        bench::printNote(name,
                         QStringLiteral("%1 ms; at rest %2 ms")
                             .arg(bench::withSpread(gaps))
                             .arg(atRest, 0, 'f', 1),
                         QStringLiteral("<= %1 ms").arg(kGoalMs), gaps.most() <= kGoalMs);
    }
    saveWhileHeld(windows, storePath, count, runs);
}

}  // namespace

int main(int argc, char* argv[]) {
    const bench::DesktopSession desktop;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList sizes =
        argc > 1 ? QCoreApplication::arguments().mid(1) : QStringList{"100000", "1000000"};
    for (const QString& size : sizes) {
        measure(size.toInt(), 3);
    }
    return 0;
}
