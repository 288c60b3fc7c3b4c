#pragma once

#include <QString>
#include <functional>

namespace platform {
class System;
namespace db {
class Recordset;
}
}  // namespace platform

namespace watch {

// How many of an interval code's times of day a clock reading matches: 0 or 1. Codes 1 to 3
// compare the minutes and seconds ("10:00"), codes 4 to 7 the whole time ("14:00:00"); any
// other code matches nothing.
int matchingCheckTimes(int code, const QString& timeOfDay);

// What the main window's schedule keeps between its ticks.
struct ScheduleState {
    // 1 from the main window's load until its first schedule tick, 2 after.
    int FirstCheckPending = 1;
    // The interval code as last read from the options.
    double IntervalCode = 0;
};

// One tick of the schedule: the first tick after a load runs a pass whatever the time; every
// tick then reads the clock once and runs a pass when it is one of the times of the interval
// code in the options (read through the given record set), or as last read while another
// program holds the store. Any other failure ends the tick silently.
void ScheduleTick(ScheduleState& state, platform::db::Recordset& options, platform::System& system,
                  const std::function<void()>& CheckForUpdates);

}  // namespace watch
