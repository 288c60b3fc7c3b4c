#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// How a command line is started, decided before anything runs. No shell ever sees the line:
// the program is the text up to the first blank, and the rest, blanks and all, is its one
// argument. A viewer that this system does not have gives way to the desktop's own
// application for the file.
struct LaunchPlan {
    enum class Kind { RunProgram, OpenWithDesktop, Nothing };
    Kind kind = Kind::Nothing;
    QString program;  // the full path, for RunProgram
    QStringList arguments;
    QString document;  // the file, for OpenWithDesktop
};

using ExecutableFinder = std::function<QString(const QString& name)>;

LaunchPlan planLaunch(const QString& commandLine, const ExecutableFinder& findExecutable);

}  // namespace platform
