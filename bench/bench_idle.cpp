// The running program's cost at rest. First from outside, on a desktop of its own (a virtual
// screen, openbox, the session and accessibility buses): the real program with its main window
// shown beside a bare Qt window with a 250 ms timer (bench_list_baseline), each a process of its
// own, left to come to rest, then watched for twice the phase's time: its processor time, read
// from /proc, and its system calls, counted by strace -c -f. Then in this process, offscreen:
// processor time in each phase (the main window shown, minimised, a window that holds a 1 ms
// timer, ...), and how often each timer of the process fires.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "app/Program.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "support/BenchSupport.h"
#include "support/Desktop.h"

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Counts the timer events of the whole process, by the object that owns the timer.
class TimerCount : public QObject {
public:
    QMap<QString, int> fired;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            const QObject* owner = watched->parent() != nullptr ? watched->parent() : watched;
            const QString name = owner->objectName().isEmpty()
                                     ? QString::fromLatin1(owner->metaObject()->className())
                                     : owner->objectName();
            ++fired[name];
        }
        return false;
    }
};

struct Phase {
    QString name;
    double processor = 0;
    double wall = 0;
    QMap<QString, int> fired;
};

platform::forms::Form* shownWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible()) {
            return qobject_cast<platform::forms::Form*>(window);
        }
    }
    return nullptr;
}

// A window of the benchmark's own that keeps a 1 ms timer running, as the list windows do.
class QuickTimerWindow : public platform::forms::Form {
public:
    QuickTimerWindow(platform::forms::FormRegistry& registry, platform::System& system)
        : Form(registry, QStringLiteral("quick"), system),
          m_timer(addTimer(QStringLiteral("Timer1"))) {
        onTick(m_timer, [this] { ++ticks; });
    }
    int ticks = 0;

protected:
    void Form_Load() override { m_timer.setInterval(1); }

private:
    platform::forms::Timer& m_timer;
};

// Presses a button of a shown window, as the operator would.
void press(const QString& window, const char* button) {
    if (platform::forms::Form* form = shownWindow(window)) {
        form->findChild<QPushButton*>(QLatin1String(button))->click();
    }
}

// What each phase does as it begins, in order; each then rests for the phase's time.
struct PhaseStart {
    QString name;
    std::function<void()> begin;
};

// A program's cost at rest, watched from outside: the processor time of all its threads, and
// its system calls a second, each over the time given.
struct AtRest {
    double processorMs = 0;  // over the time watched
    double callsPerSecond = 0;
    int width = 0;  // of the window shown
    int height = 0;
};

AtRest atRest(bench::DesktopSession& desktop, const std::vector<std::string>& arguments,
              const std::string& title, int seconds) {
    const pid_t pid = bench::Command(arguments, bench::environmentWith({})).spawn();
    const bench::DesktopSession::Window window = desktop.waitForWindow(title, pid);
    // Past the first pass, which comes about a second after the main window loads.
    bench::waitUntilIdle(pid, std::chrono::milliseconds(1500));
    AtRest cost;
    cost.width = window.width;
    cost.height = window.height;
    const std::map<pid_t, double> before = bench::threadProcessorNs(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    cost.processorMs = bench::processorMsBetween(before, bench::threadProcessorNs(pid));
    QTemporaryDir dir;
    const QString counts = dir.filePath(QStringLiteral("strace.txt"));
    const std::string strace = "timeout -s INT " + std::to_string(seconds) + " strace -c -f -p " +
                               std::to_string(pid) + " -o " + counts.toStdString() + " 2>/dev/null";
    std::system(strace.c_str());
    QFile table(counts);
    if (!table.open(QIODevice::ReadOnly)) {
        qFatal("strace counted nothing");
    }
    // The last line: "100.00  seconds  usecs/call  calls  [errors]  total".
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.back() == "total") {
            cost.callsPerSecond = fields[3].toDouble() / seconds;
        }
    }
    bench::endProcess(pid);
    return cost;
}

void atRestFromOutside(const QString& storePath, int seconds) {
    bench::DesktopSession desktop;
    const AtRest ours = atRest(desktop,
                               {bench::programUnderTest(MORVICK_PROGRAM), "--new-instance",
                                "--store", storePath.toStdString()},
                               "Morvick Viewer V3.0", seconds);
    // The bare window is as large as ours.
    const AtRest bare =
        atRest(desktop,
               {MORVICK_BASELINE, "timer", std::to_string(ours.width), std::to_string(ours.height)},
               "Bare timer", seconds);
    bench::printRow(
        QStringLiteral("idle processor, main window shown, %1 s, from outside").arg(seconds),
        bench::Samples{{ours.processorMs}}, bench::Samples{{bare.processorMs}},
        QStringLiteral("ms"), 2.0);
    bench::printNote(
        QStringLiteral("system calls at rest, main window shown (strace -c -f, %1 s)").arg(seconds),
        QStringLiteral("%1 a second; bare window with a 250 ms timer %2")
            .arg(ours.callsPerSecond, 0, 'f', 1)
            .arg(bare.callsPerSecond, 0, 'f', 1),
        QStringLiteral("< 20 a second"), ours.callsPerSecond < 20);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int phaseSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    QTemporaryDir dir;
    const QString storePath = bench::makeLinkedStore(dir.path(), 20, QStringLiteral("8"));
    bench::makeStoreWithUpdates(storePath, 20);
    atRestFromOutside(storePath, 2 * phaseSeconds);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    TimerCount timers;
    QList<Phase> phases;
    QElapsedTimer wall;
    double processorAtStart = 0;
    const auto begin = [&](const QString& name) {
        phases.append({name, 0, 0, {}});
        timers.fired.clear();
        processorAtStart = processorSeconds();
        wall.start();
    };
    const auto end = [&] {
        phases.last().processor = processorSeconds() - processorAtStart;
        phases.last().wall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        phases.last().fired = timers.fired;
    };

    platform::DesktopSystem system;
    platform::forms::FormRegistry quickWindows(QStringLiteral("quick"));
    quickWindows.define(QStringLiteral("quick"), [&](platform::forms::FormRegistry& registry) {
        return new QuickTimerWindow(registry, system);
    });
    const QList<PhaseStart> starts = {
        {QStringLiteral("main window shown"), [] {}},
        {QStringLiteral("main window minimised"),
         [] {
             if (platform::forms::Form* main = shownWindow(QStringLiteral("main"))) {
                 main->setWindowStateMinimised();
             }
         }},
        {QStringLiteral("a window with a 1 ms timer"),
         [&] {
             if (platform::forms::Form* main = shownWindow(QStringLiteral("main"))) {
                 main->setWindowStateNormal();
             }
             quickWindows.show(QStringLiteral("quick"));
         }},
        {QStringLiteral("the All Links window open"),
         [&] {
             quickWindows.unload(QStringLiteral("quick"));
             press(QStringLiteral("main"), "Command1");  // "View All links"
         }},
        {QStringLiteral("the Updates window open"),
         [] {
             press(QStringLiteral("all_link"), "Command4");  // "Back to Main"
             press(QStringLiteral("main"), "Command2");      // "View Updates"
         }},
        {QStringLiteral("the Link Menu open"),
         [] {
             press(QStringLiteral("updates"), "Command3");  // "Back to Main"
             press(QStringLiteral("main"), "Command3");     // "Links Menu"
         }},
    };

    // The first check and the first paint are done before the rest is measured.
    for (qsizetype i = 0; i < starts.size(); ++i) {
        QTimer::singleShot(2000 + static_cast<int>(i) * phaseSeconds * 1000, [&, i] {
            if (i == 0) {
                application.installEventFilter(&timers);
            } else {
                end();
            }
            starts[i].begin();
            begin(starts[i].name);
        });
    }
    QTimer::singleShot(2000 + static_cast<int>(starts.size()) * phaseSeconds * 1000, [&] {
        end();
        QCoreApplication::exit(0);
    });
    app::run(application, storePath);

    for (const Phase& phase : phases) {
        const double share = phase.processor / phase.wall * 100;
        bench::printNote(
            QStringLiteral("idle, %1, %2 s").arg(phase.name).arg(phase.wall, 0, 'f', 0),
            QStringLiteral("%1 % of one core").arg(share, 0, 'f', 3), QStringLiteral("<= 0.5 %"),
            share <= 0.5);
        for (auto it = phase.fired.begin(); it != phase.fired.end(); ++it) {
            std::printf("|   timer of %-32s | fires every %8.3f s\n", qPrintable(it.key()),
                        phase.wall / it.value());
        }
    }
    return 0;
}
