#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform::db {

// Tells, from one look at the store file's size and times (and its write-ahead log's, in WAL
// mode), that no program has written the store since the last look at its contents, so that a
// read that comes again and again (a timer's) need not ask the store, which costs it a lock, a
// read and an unlock each time. Every commit writes the file or its log, which moves the change
// time; a write within the file system's coarse tick of the last look may leave the times as
// they were, so a file written that recently is always asked.
class StoreFileStamp {
public:
    explicit StoreFileStamp(QString storePath);

    // Whether the store is as it was at the last look at its contents.
    bool unchangedSinceLook();

    // What the file was just before a look at the contents; once the look has succeeded, it is
    // the last one.
    struct Look;
    Look beforeLook() const;
    void looked(const Look& look);

private:
    struct FileTimes {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileTimes&) const = default;
    };
    struct Stamp {
        FileTimes store;
        FileTimes log;
        bool operator==(const Stamp&) const = default;
    };

public:
    struct Look {
        Stamp stamp;
        qint64 beganNs = 0;
    };

private:
    Stamp take(bool withLog) const;
    static FileTimes timesOf(const QString& path);

    QString m_storePath;
    QString m_logPath;
    // The last look at the contents: the file as it was, and when the look began on the file
    // times' clock.
    std::optional<Look> m_last;
};

}  // namespace platform::db
