/*
 * Keeps the first and last event time of each link, from which dueOf() works out when touch() has
 * been quiet long enough for takeSettled() to hand the link out.
 */
#include "watch/SettleTimes.h"

#include <algorithm>

namespace watch {

qint64 SettleTimes::dueOf(const Times& times) {
    // Events from 0 to 4,500 give min(5,500, 5,000) = 5,000; a single event at 0 gives 1,000.
    return std::min(times.last + kQuietMs, times.first + kLongestMs);
}

void SettleTimes::touch(qint64 link, qint64 now) {
    // Leaves an entry already there as it is, so its first time stands.
    const auto [at, made] = m_waiting.try_emplace(link, Times{now, now});
    if (!made) {
        at->second.last = now;
    }
}

std::vector<qint64> SettleTimes::takeSettled(qint64 now) {
    std::vector<qint64> settled;
    for (auto at = m_waiting.begin(); at != m_waiting.end();) {
        if (dueOf(at->second) <= now + kTogetherMs) {
            settled.push_back(at->first);
            at = m_waiting.erase(at);
        } else {
            ++at;
        }
    }
    return settled;
}

std::optional<qint64> SettleTimes::nextDue() const {
    std::optional<qint64> next;
    for (const auto& [link, times] : m_waiting) {
        const qint64 due = dueOf(times);
        if (!next || due < *next) {
            next = due;
        }
    }
    return next;
}

}  // namespace watch
