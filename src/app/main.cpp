#include <QApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "store/Store.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVICK_VERSION));

    // Read before the window system starts, so that --help and --version need no screen.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const app::CommandLine line = app::readCommandLine(arguments);
    if (line.exitStatus) {
        std::fputs(line.output.toLocal8Bit().constData(), stdout);
        std::fputs(line.error.toLocal8Bit().constData(), stderr);
        // Help or version that could not be written (a full disk, a closed pipe) is a failure.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            std::fprintf(stderr, "morvick-viewer: the output could not be written: %s\n",
                         std::strerror(errno));
            return 1;
        }
        return *line.exitStatus;
    }

    QApplication application(argc, argv);
    return app::run(application, store::storePath());
}
