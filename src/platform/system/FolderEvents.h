#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSocketNotifier;

namespace platform {

// What became of an entry of a watched folder, or of the folder itself.
namespace folderevent {
constexpr quint32 kWritten = 1;     // the entry's contents were written
constexpr quint32 kCame = 2;        // an entry of this name was made or moved in
constexpr quint32 kWent = 4;        // the entry of this name was deleted or moved away
constexpr quint32 kFolderGone = 8;  // the folder itself was deleted, moved or unmounted
}  // namespace folderevent

// Why a folder could not be watched.
enum class WatchRefusal {
    NoFolder,  // it does not exist, or is no folder
    Limit,     // the system's limit of watches is reached
    Other,     // anything else: no permission, no watches on this system, ...
};

// Where steps that come from outside the program's own handlers go in: it runs them now, or
// later, once whatever may not be entered meanwhile is over; never while the context has gone.
using Door = std::function<void(QObject* context, std::function<void()> steps)>;

struct FolderWatchResult {
    int watch = -1;  // the watch's number; -1 when refused
    WatchRefusal refusal = WatchRefusal::Other;
    QString reason;  // the system's words, where refused
};

// The kernel's events for the entries of folders (inotify on Linux): one watch a folder, which
// names each entry an event is about, and follows a file that is saved by a rename or rotated.
// A folder reached by two names, or through a symbolic link, is one watch. Events are read on
// the thread that made this object and handed to onEvent with the entry's name, as the kernel
// gives it; several events come at a time, and a burst is read in a few large reads rather than
// waking the thread for each.
class FolderEvents : public QObject {
    Q_OBJECT
public:
    explicit FolderEvents(QObject* parent = nullptr);
    ~FolderEvents() override;
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // Empty where watches can be had; else why none can.
    QString unavailable() const { return m_unavailable; }

    // Watches the folder's entries. Safe from any thread: the plan of a watch is made away from
    // the windows. The same folder again gives the same number.
    FolderWatchResult add(QByteArrayView folder) const;
    void remove(int watch) const;

    // Each read of the events goes in through the door, unset: at once. The events wait in the
    // kernel meanwhile, in the order they came.
    Door door;

    // One call for each event; the name is empty for an event of the folder itself.
    std::function<void(int watch, quint32 what, QByteArrayView name)> onEvent;
    // Events were lost: the kernel's queue ran full, and any watched entry may have changed.
    std::function<void()> onOverflow;

private:
    void ready();
    void readEvents();

    int m_fd = -1;
    QString m_unavailable;
    QSocketNotifier* m_notifier = nullptr;
    // A burst is read in one go after a short wait, so that it costs few wake-ups.
    QTimer m_gather;
};

}  // namespace platform
