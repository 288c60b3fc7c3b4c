// The running program's cost at rest: processor time while the main window is shown and then
// minimised, and how often each timer of the process fires.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/Program.h"
#include "platform/forms/Form.h"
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

QWidget* mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("main") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int phaseSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;

    QTemporaryDir dir;
    const QString storePath = bench::makeLinkedStore(dir.path(), 20, QStringLiteral("8"));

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

    // The first check and the first paint are done before the rest is measured.
    QTimer::singleShot(2000, [&] {
        application.installEventFilter(&timers);
        begin(QStringLiteral("main window shown"));
    });
    QTimer::singleShot(2000 + phaseSeconds * 1000, [&] {
        end();
        if (auto* main = static_cast<platform::forms::Form*>(mainWindow())) {
            main->setWindowStateMinimised();
        }
        begin(QStringLiteral("main window minimised"));
    });
    QTimer::singleShot(2000 + phaseSeconds * 2000, [&] {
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
