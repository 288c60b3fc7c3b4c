#include "watch/CheckSchedule.h"

#include <QStringList>
#include <array>

#include "platform/Error.h"
#include "platform/db/Recordset.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"

namespace watch {

namespace {

// The check times of one interval code and whether they compare the whole time.
struct IntervalTimes {
    bool wholeTime = false;
    QStringList times;
};

// By interval code 1 to 7: 10 and 30 minutes, 1, 2, 4, 12 and 24 hours.
const std::array<IntervalTimes, 7> kIntervals = {{
    {false, {"00:00", "10:00", "20:00", "30:00", "40:00", "50:00"}},
    {false, {"00:00", "30:00"}},
    {false, {"00:00"}},
    {true,
     {"00:00:00", "02:00:00", "04:00:00", "06:00:00", "08:00:00", "10:00:00", "12:00:00",
      "14:00:00", "16:00:00", "18:00:00", "20:00:00", "22:00:00"}},
    {true, {"00:00:00", "04:00:00", "08:00:00", "12:00:00", "16:00:00", "20:00:00"}},
    {true, {"00:00:00", "12:00:00"}},
    {true, {"00:00:00"}},
}};

// The length of "30:00": from "14:30:00" the last five characters remain, which match codes 1 and
// 2 but not 3.
constexpr qsizetype kMinutesAndSeconds = 5;

}  // namespace

int matchingCheckTimes(int code, const QString& timeOfDay) {
    if (code < 1 || code > static_cast<int>(kIntervals.size())) {
        return 0;
    }
    const IntervalTimes& interval = kIntervals[static_cast<std::size_t>(code - 1)];
    const QString compared = interval.wholeTime ? timeOfDay : timeOfDay.right(kMinutesAndSeconds);
    return static_cast<int>(interval.times.count(compared));
}

void ScheduleTick(ScheduleState& state, platform::db::Recordset& options, platform::System& system,
                  const std::function<void()>& CheckForUpdates) {
    try {
        // Marked as done before the pass runs, so a pass that throws is not taken for the first
        // one again.
        if (state.FirstCheckPending == 1) {
            state.FirstCheckPending = 2;
            CheckForUpdates();
        }
        const QString now = system.timeOfDay();
        for (int code = 1; code <= static_cast<int>(kIntervals.size()); ++code) {
            // The option is read afresh for each code, as the store may say otherwise by now;
            // a store another program holds leaves it as last read.
            if (const auto read = platform::db::unlessBusy(options.database(), [&options] {
                    return store::numericValue(options.field(store::field::SE));
                })) {
                state.IntervalCode = *read;
            }
            // The stored value is a double, so a fraction such as 2.5 equals no code and starts no
            // pass.
            if (state.IntervalCode == code) {
                for (int run = matchingCheckTimes(code, now); run > 0; --run) {
                    CheckForUpdates();
                }
            }
        }
    } catch (const platform::Error&) {
        // The next tick starts afresh.
    }
}

}  // namespace watch
