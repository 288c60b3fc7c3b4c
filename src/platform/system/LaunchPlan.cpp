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
    const QString program = blank < 0 ? commandLine : commandLine.left(blank);
    const QString argument = blank < 0 ? QString() : commandLine.mid(blank + 1);

    LaunchPlan plan;
    if (program.isEmpty()) {
        return plan;
    }
    const QString found = findExecutable(program);
    if (!found.isEmpty()) {
        plan.kind = LaunchPlan::Kind::RunProgram;
        plan.program = found;
        if (!argument.isEmpty()) {
            plan.arguments << argument;
        }
        return plan;
    }
    if (isTextViewer(program) && !argument.isEmpty()) {
        plan.kind = LaunchPlan::Kind::OpenWithDesktop;
        plan.document = argument;
    }
    return plan;
}

}  // namespace platform
