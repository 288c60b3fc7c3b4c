#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// How a command line is started, decided before anything runs. No shell ever sees the line:
// the program is the text up to the first blank, and the rest, blanks and all, is its one
// argument. A text viewer's argument is a file to be shown, never run: where this system has
// no such viewer, the desktop's own viewer for plain text stands in, whatever the file holds.
struct LaunchPlan {
    enum class Kind { RunProgram, ViewText, Nothing };
    Kind kind = Kind::Nothing;
    // The full path, for RunProgram, and for ViewText where this system has the viewer named.
    QString program;
    QStringList arguments;
    QString document;  // the file as the line names it, for ViewText
};

using ExecutableFinder = std::function<QString(const QString& name)>;

LaunchPlan planLaunch(const QString& commandLine, const ExecutableFinder& findExecutable);

// The same file, written so that no program takes it for one of its options.
QString notAnOption(const QString& path);

}  // namespace platform
