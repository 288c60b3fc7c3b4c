// The running program's cost at rest: processor time in each phase (the main window shown,
// minimised, a window that holds a 1 ms timer, ...), and how often each timer of the process
// fires.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "app/Program.h"
#include "platform/desktop/DesktopSystem.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "support/BenchSupport.h"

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

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int phaseSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;

    QTemporaryDir dir;
    const QString storePath = bench::makeLinkedStore(dir.path(), 20, QStringLiteral("8"));
    bench::makeStoreWithUpdates(storePath, 20);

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
