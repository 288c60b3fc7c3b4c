#include <QApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/CommandLine.h"
#include "app/OptionsCommand.h"
#include "app/Program.h"
#include "platform/system/Autostart.h"
#include "platform/system/RuntimeFolder.h"
#include "store/Store.h"

namespace {

// Writes what the program has to say and gives the status it ends with: output that could not
// be written (a full disk, a closed pipe) is a failure.
int say(const QString& output, const QString& error, int status) {
    std::fputs(output.toLocal8Bit().constData(), stdout);
    std::fputs(error.toLocal8Bit().constData(), stderr);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "morvick-viewer: the output could not be written: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace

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
        return say(line.output, line.error, *line.exitStatus);
    }
    // The options of the program's own are read and written with no screen either.
    if (!line.setOptions.empty() || line.listOptions) {
        const app::OptionsOutcome outcome = app::runOptionsCommand(
            line.storePath.isEmpty() ? store::storePath() : line.storePath, line);
        return say(outcome.output, outcome.error, outcome.status);
    }

    if (line.autostart) {
        // Only for the program's own path, which needs no window system.
        const QCoreApplication core(argc, argv);
        const platform::AutostartOutcome outcome = platform::setAutostart(
            QStringLiteral("example.taskerel.MorvickViewer"), QCoreApplication::applicationName(),
            QCoreApplication::applicationFilePath(), *line.autostart);
        std::fputs((outcome.message + u'\n').toLocal8Bit().constData(),
                   outcome.done ? stdout : stderr);
        return outcome.done ? 0 : 1;
    }

    // Before the claim's thread starts, since it may set the environment.
    if (const std::optional<QString> said = platform::settleRuntimeFolder()) {
        std::fprintf(stderr, "morvick-viewer: %s\n", said->toLocal8Bit().constData());
    }

    const app::Start start{
        .storePath = line.storePath.isEmpty() ? store::storePath() : line.storePath,
        .minimized = line.minimized,
        .newInstance = line.newInstance};
    // The claim on the store and its opening go on while the window system starts.
    app::EarlyStart early(start);
    QApplication application(argc, argv);
    return app::run(application, start, early);
}
