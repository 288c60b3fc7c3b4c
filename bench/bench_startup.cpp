// From process start to the end of the main window's first frame, on a store of 1,000 links and
// on one of 100,000 links with 1,000,000 logged updates, against a minimal Qt Widgets program that
// paints one window of the same size with a caption on it: a window with text in it cannot paint
// before the desktop's fonts are found, so both pay for that.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "platform/forms/Geometry.h"
#include "support/BenchSupport.h"

namespace {

// Reports the end of the first frame of any window, then ends the process on the spot. A frame's
// paint events for the window and every control in it are sent in one go, so an event posted at
// the window's own paint comes once the whole frame is drawn.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_posted) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
                m_posted = true;
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            }
        }
        return false;
    }
    void customEvent(QEvent* /*event*/) override {
        std::puts("painted");
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    bool m_posted = false;
};

int child(int argc, char* argv[]) {
    QApplication application(argc, argv);
    FirstFrame watcher;
    application.installEventFilter(&watcher);
    if (QString::fromLocal8Bit(argv[2]) == QLatin1String("ours")) {
        return app::run(application, QString::fromLocal8Bit(argv[3]));
    }
    QWidget window;
    window.setFixedSize(platform::forms::twipsSize(5055, 2370));
    QPushButton caption(QStringLiteral("Update Now"), &window);
    caption.setGeometry(platform::forms::twipsRect(120, 120, 1215, 375));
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

// A store of links to files that need not exist: the first paint comes before the first pass.
QString makeStore(const QString& folder, int links, int updates) {
    const QString storePath = folder + QStringLiteral("/data.mdb");
    QStringList paths;
    paths.reserve(links);
    for (int i = 1; i <= links; ++i) {
        paths << folder + QStringLiteral("/files/f%1.txt").arg(i);
    }
    bench::makeStoreWithLinks(storePath, paths, QStringLiteral("8"));
    if (updates > 0) {
        bench::makeStoreWithUpdates(storePath, updates);
    }
    return storePath;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (bench::isChild(argc, argv)) {
        return child(argc, argv);
    }
    QCoreApplication application(argc, argv);
    struct Size {
        int links;
        int updates;
    };
    const Size sizes[] = {{1000, 0}, {100000, 1000000}};
    startToPaint({QStringLiteral("--child"), QStringLiteral("baseline")});  // warm the caches
    for (const Size& size : sizes) {
        QTemporaryDir dir;
        const QString storePath = makeStore(dir.path(), size.links, size.updates);
        const bench::Turns turns = bench::byTurns(
            21,
            [&] {
                return startToPaint({QStringLiteral("--child"), QStringLiteral("ours"), storePath});
            },
            [] {
                return startToPaint({QStringLiteral("--child"), QStringLiteral("baseline")});
            });
        bench::printRow(QStringLiteral("start-up to first paint, %1 links, %2 updates")
                            .arg(size.links)
                            .arg(size.updates),
                        turns.ours, turns.baseline, QStringLiteral("ms"), 1.3);
    }
    return 0;
}
