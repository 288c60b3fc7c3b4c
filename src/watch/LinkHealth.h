#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace watch {

// How a link's changes are noticed between passes.
enum class WatchWay : quint8 {
    AtOnce,            // its folder is watched
    PolledFilesystem,  // its folder's filesystem tells a watch nothing
    PolledLimit,       // the system's limit of watches is reached
    PolledOther,       // its folder cannot be watched for another reason
};

// What the last look found of a link's file.
enum class FileState : quint8 { Fine, Missing, Unreadable, NotAFile };

// How the links are watched right now: how many of each kind, and the first few by description
// and path.
struct LinkHealth {
    static constexpr qsizetype kShown = 5;
    struct Link {
        qint64 id = 0;
        QString description;
        QString path;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Group {
        qsizetype count = 0;
        QList<Link> first;  // kShown at most
        QString reason;     // for the polled: why, in the system's words
    };
    qsizetype folders = 0;  // watched at once, one watch each
    Group atOnce;
    Group polledFilesystem;
    Group polledLimit;
    Group polledOther;
    Group missing;
    Group unreadable;
    Group notAFile;

    Group& group(WatchWay way);
    // Empty for a file that is fine, which is counted by its way alone.
    Group* group(FileState state);
};

}  // namespace watch
