// From process start to the main window's first paint, on a store of 1,000 links, against a
// minimal Qt Widgets program that paints one window of the same size.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "platform/forms/Geometry.h"
#include "support/BenchSupport.h"

namespace {

// Reports the first paint of any window, then ends the process on the spot.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
                std::puts("painted");
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};

int child(int argc, char* argv[]) {
    QApplication application(argc, argv);
    FirstPaint watcher;
    application.installEventFilter(&watcher);
    if (QString::fromLocal8Bit(argv[2]) == QLatin1String("ours")) {
        return app::run(application, QString::fromLocal8Bit(argv[3]));
    }
    QWidget window;
    window.setFixedSize(platform::forms::twipsSize(5055, 2370));
    window.show();
    return QApplication::exec();
}

double startToPaint(const QStringList& arguments) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("painted")) {
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            process.waitForFinished();
            return ms;
        }
    }
    qFatal("the window never painted");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (bench::isChild(argc, argv)) {
        return child(argc, argv);
    }
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const QString storePath = bench::makeLinkedStore(dir.path(), 1000, QStringLiteral("8"));

    std::vector<double> ours;
    std::vector<double> baseline;
    startToPaint({QStringLiteral("--child"), QStringLiteral("baseline")});  // warm the caches
    for (int run = 0; run < 9; ++run) {
        ours.push_back(
            startToPaint({QStringLiteral("--child"), QStringLiteral("ours"), storePath}));
        baseline.push_back(startToPaint({QStringLiteral("--child"), QStringLiteral("baseline")}));
    }
    bench::printRow(QStringLiteral("start-up to first paint, 1000 links"), median(ours),
                    median(baseline), QStringLiteral("ms"), 1.3);
    return 0;
}
