// From a click on "View Updates" to the Updates window's first paint with its list filled, on a
// store of 1,000,000 logged updates, against a bare query of the two columns into a list widget
// with uniform item sizes in a window of the same size, shown and painted: the list reload's
// baseline with its window. Beside it, the longest the window's thread went without reaching its
// event loop meanwhile, when no frame could be painted.
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/ListBox.h"
#include "store/Store.h"
#include "support/BenchSupport.h"
#include "ui/WindowNames.h"
#include "ui/Windows.h"

namespace {

using platform::forms::twipsRect;

// Ends the wait at the first paint of a list that holds every entry.
class FilledListPaint : public QObject {
public:
    explicit FilledListPaint(int entries) : m_entries(entries) {}
    void setEntries(int entries) { m_entries = entries; }

    // Runs the start, then waits for the paint; returns the milliseconds from the start.
    double measure(const std::function<void()>& start) {
        QEventLoop loop;
        m_loop = &loop;
        QTimer::singleShot(60000, &loop, [] { qFatal("the list never painted full"); });
        QElapsedTimer clock;
        clock.start();
        // A tick every few milliseconds: the longest time between two is the longest frame gap.
        qint64 lastTick = 0;
        m_longestGapMs = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(5);
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            m_longestGapMs = std::max(m_longestGapMs, static_cast<double>(now - lastTick) / 1e6);
            lastTick = now;
        };
        QObject::connect(&ticks, &QTimer::timeout, tick);
        ticks.start();
        m_painted = false;
        start();
        // The start may have painted the list full already, as a handler that lets the windows
        // repaint does.
        if (!m_painted) {
            loop.exec();
        }
        tick();
        m_loop = nullptr;
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }

    // The longest gap between two turns of the event loop in the last measure.
    double longestGapMs() const { return m_longestGapMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_loop != nullptr) {
            auto* list = qobject_cast<QListView*>(watched->parent());
            if (list != nullptr && watched == list->viewport() &&
                list->model()->rowCount() == m_entries) {
                m_painted = true;
                m_loop->quit();
            }
        }
        return false;
    }

private:
    int m_entries;
    QEventLoop* m_loop = nullptr;
    bool m_painted = false;
    double m_longestGapMs = 0;
};

// Lets the posted events run, a window's deletion among them.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QPushButton* button(platform::forms::FormRegistry& windows, const QString& window,
                    const char* name) {
    return windows.loaded(window)->findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("data.mdb"));
    bench::makeStoreWithUpdates(storePath, count);
    auto db = store::openStore(storePath);
    platform::DesktopSystem system;
    platform::forms::FormRegistry windows(ui::windows::main);
    ui::defineWindows(windows, *db, system);
    windows.show(ui::windows::main);
    settle(1500);  // the main window's first pass and paint

    FilledListPaint painted(count);
    application.installEventFilter(&painted);
    SQLite::Database bare(storePath.toStdString(), SQLite::OPEN_READONLY);

    bench::Samples oursGap;
    bench::Samples bareGap;
    const auto openUpdates = [&] {
        const double ms =
            painted.measure([&] { button(windows, ui::windows::main, "Command2")->click(); });
        oursGap.values.push_back(painted.longestGapMs());
        button(windows, ui::windows::updates, "Command3")->click();  // "Back to Main"
        settle(50);
        return ms;
    };
    const auto bareList = [&] {
        QWidget window;
        const double ms = painted.measure([&] {
            window.setFixedSize(platform::forms::twipsSize(6495, 2535));
            auto* List1 = new QListWidget(&window);
            List1->setUniformItemSizes(true);
            List1->setGeometry(twipsRect(120, 240, 4935, 1815));
            window.show();
            bench::bareReload(bare, *List1);
        });
        bareGap.values.push_back(painted.longestGapMs());
        window.hide();
        settle(50);
        return ms;
    };

    openUpdates();  // warms the caches of both
    bareList();
    oursGap.values.clear();
    bareGap.values.clear();
    const bench::Turns turns = bench::byTurns(9, openUpdates, bareList);
    bench::printRow(QStringLiteral("open Updates to first full paint, %1").arg(count), turns.ours,
                    turns.baseline, QStringLiteral("ms"), 1.1);
    bench::printNote(QStringLiteral("longest frame gap, Updates filling %1").arg(count),
                     QStringLiteral("%1 ms; bare list %2 ms")
                         .arg(bench::withSpread(oursGap), bench::withSpread(bareGap)),
                     QStringLiteral("<= 100 ms"), oursGap.median() <= 100);

    // "Remove it" on the first update, to the paint of the list reloaded without it.
    button(windows, ui::windows::main, "Command2")->click();
    int left = count;
    painted.measure([] {});
    bench::Samples removeGap;
    for (int removal = 0; removal < 5; ++removal) {
        auto* List1 = windows.loaded(ui::windows::updates)
                          ->findChild<platform::forms::ListBox*>(QStringLiteral("List1"));
        List1->setListIndex(0);
        painted.setEntries(--left);
        painted.measure([&] { button(windows, ui::windows::updates, "Command2")->click(); });
        removeGap.values.push_back(painted.longestGapMs());
    }
    bench::printNote(QStringLiteral("longest frame gap, Remove it on %1").arg(count),
                     QStringLiteral("%1 ms").arg(bench::withSpread(removeGap)),
                     QStringLiteral("<= 100 ms"), removeGap.median() <= 100);
    return 0;
}
