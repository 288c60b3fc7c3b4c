#include "platform/db/StoreFileStamp.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <time.h>
#endif

#include <algorithm>

namespace platform::db {

namespace {

// Longer than any file system's tick for its times here (ext4 and tmpfs follow the kernel's
// coarse clock; FAT keeps two seconds): a file written that near the last look is asked again.
constexpr qint64 kTimesTickNs = 3'000'000'000;

qint64 wallClockNs() {
#ifdef Q_OS_UNIX
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    return 0;
#endif
}

}  // namespace

StoreFileStamp::StoreFileStamp(QString storePath)
    : m_storePath(std::move(storePath)), m_logPath(m_storePath + QStringLiteral("-wal")) {}

StoreFileStamp::FileTimes StoreFileStamp::timesOf(const QString& path) {
    FileTimes times;
#ifdef Q_OS_UNIX
    struct stat facts {};
    if (::stat(path.toLocal8Bit().constData(), &facts) == 0) {
        const auto ns = [](const timespec& t) {
            return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
        };
        times = {true,
                 static_cast<quint64>(facts.st_dev),
                 static_cast<quint64>(facts.st_ino),
                 static_cast<qint64>(facts.st_size),
                 ns(facts.st_mtim),
                 ns(facts.st_ctim)};
    }
#else
    Q_UNUSED(path);
#endif
    return times;
}

StoreFileStamp::Stamp StoreFileStamp::take(bool withLog) const {
    // A store whose log was not there at the last look has none yet: making one (the switch to
    // WAL mode) writes the store file's header first.
    return {timesOf(m_storePath), withLog ? timesOf(m_logPath) : FileTimes{}};
}

bool StoreFileStamp::unchangedSinceLook() {
#ifdef Q_OS_UNIX
    if (!m_last) {
        return false;
    }
    const Stamp& then = m_last->stamp;
    if (take(then.log.exists) != then) {
        return false;
    }
    return std::max(then.store.changedNs, then.log.changedNs) < m_last->beganNs - kTimesTickNs;
#else
    return false;
#endif
}

StoreFileStamp::Look StoreFileStamp::beforeLook() const {
    return {take(true), wallClockNs()};
}

void StoreFileStamp::looked(const Look& look) {
    m_last = look;
}

}  // namespace platform::db
