#pragma once

#include <QtGlobal>
#include <optional>
#include <unordered_map>
#include <vector>

namespace watch {

// When a file that is being written has settled: a quiet second after its last event, and
// never more than five seconds after its first, so that a file written without pause is still
// looked at. Times are milliseconds of a steady clock, handed in.
class SettleTimes {
public:
    static constexpr qint64 kQuietMs = 1000;
    static constexpr qint64 kLongestMs = 5000;
    // Files due this soon are taken with those due now, so that a burst is one pass.
    static constexpr qint64 kTogetherMs = 100;

    void touch(qint64 link, qint64 now);
    // The links that have settled by now, taken out, in no particular order.
    std::vector<qint64> takeSettled(qint64 now);
    // The earliest time a link may have settled; empty when none waits.
    std::optional<qint64> nextDue() const;
    bool isEmpty() const { return m_waiting.empty(); }
    void clear() { m_waiting.clear(); }

private:
    struct Times {
        qint64 first;
        qint64 last;
    };
    static qint64 dueOf(const Times& times);

    std::unordered_map<qint64, Times> m_waiting;
};

}  // namespace watch
