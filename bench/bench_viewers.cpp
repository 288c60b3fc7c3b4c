// The list windows as a user meets them, on a desktop of their own (a virtual screen, openbox,
// the session and accessibility buses), timed from outside the process: the real program and a
// bare Qt program (bench_list_baseline: a QListView over a QStringListModel) are each started,
// left to come to rest, and clicked through the X test extension.
// - From a click on "View Updates" (or "View All links") to the list window shown with its
//   entries painted, at 100,000 and 1,000,000 records, by turns, each run a fresh process; the
//   memory the opening added beside it.
// - "Remove it" pressed 20 times on 1,000,000 updates, each after a click on the first entry:
//   the longest time the program answered no ping from the press until the list was painted
//   without the entry (no frame can come meanwhile), and the memory after the first press and
//   after the last.
#include <QCoreApplication>
#include <QFile>
#include <QRectF>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/BenchSupport.h"
#include "support/Desktop.h"

namespace {

using bench::DesktopSession;

// Where things stand in each window, as fractions of its client area, from their twips.
struct Fractions {
    static QPointF centre(double left, double top, double width, double height, double windowW,
                          double windowH) {
        return {(left + width / 2) / windowW, (top + height / 2) / windowH};
    }
};
const QPointF kViewUpdates = Fractions::centre(120, 1200, 1455, 375, 5055, 2370);
const QPointF kViewAllLinks = Fractions::centre(120, 720, 1455, 375, 5055, 2370);
const QPointF kRemoveIt = Fractions::centre(5160, 1560, 1215, 375, 6495, 2535);
// The inside of each list, clear of its frame, its scroll bar and the controls around it.
const QRectF kUpdatesEntries(0.05, 0.15, 0.65, 0.55);
const QRectF kAllLinksEntries(0.05, 0.12, 0.70, 0.53);
// The first entry of the Updates list.
const QPointF kFirstUpdate(0.15, 240.0 / 2535 + 0.045);

QPoint at(const DesktopSession::Window& window, const QPointF& fraction) {
    return {window.x + static_cast<int>(fraction.x() * window.width),
            window.y + static_cast<int>(fraction.y() * window.height)};
}

struct Table {
    bool updates;
    QString title() const {
        return updates ? QStringLiteral("Updates") : QStringLiteral("All Link's");
    }
    QPointF opener() const { return updates ? kViewUpdates : kViewAllLinks; }
    QRectF entries() const { return updates ? kUpdatesEntries : kAllLinksEntries; }
};

// A store of N updates, or of N links to files that are not there (the first pass finds each
// missing at once).
QString makeStore(const QString& folder, bool updates, int count) {
    const QString storePath =
        folder + (updates ? QStringLiteral("/updates.mdb") : QStringLiteral("/links.mdb"));
    if (updates) {
        bench::makeStoreWithUpdates(storePath, count);
    } else {
        QStringList paths;
        paths.reserve(count);
        for (int i = 1; i <= count; ++i) {
            paths << folder + QStringLiteral("/missing/f%1.txt").arg(i);
        }
        bench::makeStoreWithLinks(storePath, paths, QStringLiteral("8"));
    }
    return storePath;
}

class Programs {
public:
    explicit Programs(DesktopSession& desktop) : m_desktop(desktop) {}

    // Ours, or the bare program with windows of the sizes ours has; at rest.
    pid_t start(bool ours, const Table& table, const QString& storePath) {
        std::vector<std::string> arguments;
        if (ours) {
            arguments = {bench::programUnderTest(MORVICK_PROGRAM), "--new-instance", "--store",
                         storePath.toStdString()};
        } else {
            arguments = {MORVICK_BASELINE,
                         table.updates ? "updates" : "links",
                         storePath.toStdString(),
                         std::to_string(m_main.width),
                         std::to_string(m_main.height),
                         std::to_string(m_list.width),
                         std::to_string(m_list.height)};
        }
        const pid_t pid = bench::Command(arguments, bench::environmentWith({})).spawn();
        m_shown = m_desktop.waitForWindow(ours ? "Morvick Viewer V3.0" : "Bare list program", pid);
        // Longer than the main window's wait for its first pass.
        bench::waitUntilIdle(pid, std::chrono::milliseconds(1500));
        return pid;
    }

    // Learns the sizes of our windows, for the bare program's.
    void learnSizes(const Table& table, const QString& storePath) {
        const pid_t pid = start(true, table, storePath);
        const DesktopSession::Window main = m_shown;
        const QPoint opener = at(main, table.opener());
        m_desktop.click(opener.x(), opener.y());
        m_list = m_desktop.waitForWindow(table.title().toStdString(), pid);
        m_main = main;
        bench::endProcess(pid);
    }

    // Clicks the button that opens the list window; the milliseconds until the window shows
    // its entries, and the longest the program answered no ping meanwhile.
    struct Opened {
        double ms;
        double gapMs;
        DesktopSession::Window window;
    };
    Opened open(const Table& table) {
        const DesktopSession::Window main = m_shown;
        const QPoint opener = at(main, table.opener());
        DesktopSession::Window list;
        m_desktop.click(opener.x(), opener.y());
        const auto start = std::chrono::steady_clock::now();
        const double gap = m_desktop.longestUnanswered(
            main,
            [&] {
                const std::optional<DesktopSession::Window> shown =
                    m_desktop.shownWindow(table.title().toStdString());
                if (!shown) {
                    return false;
                }
                list = *shown;
                return m_desktop.showsText(list.part(table.entries()));
            },
            std::chrono::milliseconds(0));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return {ms, gap, list};
    }

    const DesktopSession::Window& shown() const { return m_shown; }

private:
    DesktopSession& m_desktop;
    DesktopSession::Window m_shown;
    DesktopSession::Window m_main;
    DesktopSession::Window m_list;
};

void openingRows(DesktopSession& desktop, const Table& table, int count, int runs) {
    QTemporaryDir dir;
    const QString storePath = makeStore(dir.path(), table.updates, count);
    Programs programs(desktop);
    programs.learnSizes(table, storePath);
    bench::Samples oursMemory;
    bench::Samples bareMemory;
    bench::Samples oursGap;
    bench::Samples bareGap;
    const auto run = [&](bool ours) {
        const pid_t pid = programs.start(ours, table, storePath);
        const double before = bench::residentMiBOf(pid);
        const Programs::Opened opened = programs.open(table);
        (ours ? oursGap : bareGap).values.push_back(opened.gapMs);
        bench::waitUntilIdle(pid);
        (ours ? oursMemory : bareMemory).values.push_back(bench::residentMiBOf(pid) - before);
        bench::endProcess(pid);
        return opened.ms;
    };
    const bench::Turns turns = bench::byTurns(
        runs, [&] { return run(true); }, [&] { return run(false); });
    const QString what = table.updates ? QStringLiteral("updates") : QStringLiteral("links");
    bench::printRow(QStringLiteral("open %1 from a click to its list painted, %2 %3")
                        .arg(table.title())
                        .arg(count)
                        .arg(what),
                    turns.ours, turns.baseline, QStringLiteral("ms"), 1.2);
    bench::printRow(QStringLiteral("longest unanswered, opening %1, %2 %3")
                        .arg(table.title())
                        .arg(count)
                        .arg(what),
                    oursGap, bareGap, QStringLiteral("ms"), 1.2);
    bench::printRow(
        QStringLiteral("memory added by opening %1, %2 %3").arg(table.title()).arg(count).arg(what),
        oursMemory, bareMemory, QStringLiteral("MiB"), 1.2);
}

// "Remove it" on the first entry, again and again, in one run of each program.
void removeRows(DesktopSession& desktop, int count, int presses) {
    QTemporaryDir dir;
    const Table table{true};
    const QString original = makeStore(dir.path(), true, count);
    const QString storePath = dir.filePath(QStringLiteral("copy.mdb"));
    Programs programs(desktop);
    programs.learnSizes(table, original);
    struct Run {
        bench::Samples gaps;
        std::vector<double> memory;
    };
    const auto run = [&](bool ours) {
        QFile::remove(storePath);
        QFile::copy(original, storePath);
        const pid_t pid = programs.start(ours, table, storePath);
        const Programs::Opened opened = programs.open(table);
        bench::waitUntilIdle(pid);
        const DesktopSession::Window window = opened.window;
        const QRect entries = window.part(table.entries());
        Run result;
        for (int press = 0; press < presses; ++press) {
            const QPoint first = at(window, kFirstUpdate);
            const std::vector<std::uint8_t> unchosen = desktop.pixels(entries);
            desktop.click(first.x(), first.y());
            // The entry shows chosen, and the program has done with the click.
            while (desktop.pixels(entries) == unchosen) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            bench::waitUntilIdle(pid, std::chrono::milliseconds(200));
            const std::vector<std::uint8_t> chosen = desktop.pixels(entries);
            const QPoint remove = at(window, kRemoveIt);
            desktop.click(remove.x(), remove.y());
            result.gaps.values.push_back(desktop.longestUnanswered(
                window, [&] { return desktop.pixels(entries) != chosen; }));
            bench::waitUntilIdle(pid, std::chrono::milliseconds(200));
            result.memory.push_back(bench::residentMiBOf(pid));
        }
        bench::endProcess(pid);
        return result;
    };
    const Run ours = run(true);
    const Run bare = run(false);
    bench::printRow(QStringLiteral("longest unanswered, Remove it on %1 updates, %2 presses")
                        .arg(count)
                        .arg(presses),
                    ours.gaps, bare.gaps, QStringLiteral("ms"), 1.2);
    const double growth = ours.memory.back() / ours.memory.front();
    bench::printNote(QStringLiteral("memory after press 1 and %1 of Remove it, %2 updates")
                         .arg(presses)
                         .arg(count),
                     QStringLiteral("%1 -> %2 MiB (%3x); bare %4 -> %5 MiB")
                         .arg(ours.memory.front(), 0, 'f', 1)
                         .arg(ours.memory.back(), 0, 'f', 1)
                         .arg(growth, 0, 'f', 2)
                         .arg(bare.memory.front(), 0, 'f', 1)
                         .arg(bare.memory.back(), 0, 'f', 1),
                     QStringLiteral("<= 1.1x"), growth <= 1.1);
    bench::Samples oursLast{{ours.memory.back()}};
    bench::Samples bareLast{{bare.memory.back()}};
    bench::printRow(
        QStringLiteral("memory after %1 presses of Remove it, %2 updates").arg(presses).arg(count),
        oursLast, bareLast, QStringLiteral("MiB"), 1.2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    DesktopSession desktop;
    const QStringList sizes =
        argc > 1 ? QCoreApplication::arguments().mid(1)
                 : QStringList{QStringLiteral("100000"), QStringLiteral("1000000")};
    for (const QString& size : sizes) {
        const int count = size.toInt();
        const int runs = count >= 1000000 ? 3 : 5;
        openingRows(desktop, Table{true}, count, runs);
        openingRows(desktop, Table{false}, count, runs);
    }
    removeRows(desktop, sizes.last().toInt(), 20);
    return 0;
}
