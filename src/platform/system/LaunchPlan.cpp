/*
 * Decides from a command line what to start, without starting anything. The search for the
 * executable is passed in, so the result depends on the line and that function alone.
 */
#include "platform/system/LaunchPlan.h"

namespace platform {

namespace {

// Viewers named by the program that other systems stand in for with their own.
bool isTextViewer(const QString& program) {
    return program.compare(QLatin1String("notepad.exe"), Qt::CaseInsensitive) == 0;
}

}  // namespace

LaunchPlan planLaunch(const QString& commandLine, const ExecutableFinder& findExecutable) {
    const qsizetype blank = commandLine.indexOf(u' ');
    // "viewer my file.txt" gives the program "viewer" and the one argument "my file.txt"; quotes
    // have no special meaning.
    const QString program = blank < 0 ? commandLine : commandLine.left(blank);
    const QString argument = blank < 0 ? QString() : commandLine.mid(blank + 1);

    LaunchPlan plan;
    if (program.isEmpty()) {
        return plan;
    }
    const QString found = findExecutable(program);
    // The viewer is tested before the search result, so its plan stands with an empty program too.
    if (isTextViewer(program)) {
        plan.kind = LaunchPlan::Kind::ViewText;
        plan.document = argument;
    } else if (!found.isEmpty()) {
        plan.kind = LaunchPlan::Kind::RunProgram;
    } else {
        return plan;
    }
    plan.program = found;
    if (!argument.isEmpty() && !found.isEmpty()) {
        plan.arguments << (isTextViewer(program) ? notAnOption(argument) : argument);
    }
    return plan;
}

QString notAnOption(const QString& path) {
    // "-p.txt" becomes "./-p.txt".
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

}  // namespace platform
