#include "platform/system/FolderEvents.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// How long a burst gathers in the kernel before the next read: at most this many reads a
// second while events keep coming, and no wait at all for the first event after a quiet time.
constexpr int kGatherMs = 25;

#ifdef Q_OS_LINUX
// An entry's writes, its coming and going by any name, and the folder's own end. Attributes
// are left out: a change of mode or time alone changes no length.
constexpr quint32 kEntryMask = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr quint32 kFolderMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

quint32 whatOf(quint32 mask) {
    quint32 what = 0;
    if ((mask & IN_MODIFY) != 0) {
        what |= folderevent::kWritten;
    }
    if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        what |= folderevent::kCame;
    }
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        what |= folderevent::kWent;
    }
    if ((mask & (kFolderMask | IN_IGNORED)) != 0) {
        what |= folderevent::kFolderGone;
    }
    return what;
}
#endif

}  // namespace

FolderEvents::FolderEvents(QObject* parent) : QObject(parent) {
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGatherMs);
    connect(&m_gather, &QTimer::timeout, this, [this] {
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(true);
        }
    });
#ifdef Q_OS_LINUX
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_unavailable = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderEvents::ready);
#else
    m_unavailable = QStringLiteral("this system gives no watches of folders");
#endif
}

FolderEvents::~FolderEvents() {
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

FolderWatchResult FolderEvents::add(QByteArrayView folder) const {
#ifdef Q_OS_LINUX
    if (m_fd < 0) {
        return {-1, WatchRefusal::Other, m_unavailable};
    }
    const std::string name =
        folder.isEmpty() ? std::string(".")
                         : std::string(folder.data(), static_cast<std::size_t>(folder.size()));
    if (name.find('\0') != std::string::npos) {
        return {-1, WatchRefusal::NoFolder, QString::fromLocal8Bit(std::strerror(ENOENT))};
    }
    const int watch = ::inotify_add_watch(m_fd, name.c_str(),
                                          kEntryMask | kFolderMask | IN_ONLYDIR | IN_EXCL_UNLINK);
    if (watch >= 0) {
        return {watch, WatchRefusal::Other, {}};
    }
    const int error = errno;
    WatchRefusal refusal = WatchRefusal::Other;
    if (error == ENOENT || error == ENOTDIR) {
        refusal = WatchRefusal::NoFolder;
    } else if (error == ENOSPC) {
        refusal = WatchRefusal::Limit;
    }
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (error == ENOSPC) {
        // The kernel's words for it speak of a full disk.
        reason = QStringLiteral(
            "the system's limit of watches is reached (fs.inotify.max_user_watches)");
    }
    return {-1, refusal, reason};
#else
    Q_UNUSED(folder);
    return {-1, WatchRefusal::Other, m_unavailable};
#endif
}

void FolderEvents::remove(int watch) const {
#ifdef Q_OS_LINUX
    if (m_fd >= 0 && watch >= 0) {
        ::inotify_rm_watch(m_fd, watch);
    }
#else
    Q_UNUSED(watch);
#endif
}

void FolderEvents::ready() {
    // Nothing more is told until these are read, however long the door keeps them waiting.
    m_notifier->setEnabled(false);
    const auto read = [this] {
        readEvents();
        m_gather.start();
    };
    if (door) {
        door(this, read);
    } else {
        read();
    }
}

void FolderEvents::readEvents() {
#ifdef Q_OS_LINUX
    // Room for many events at once, aligned as the kernel writes them.
    alignas(struct inotify_event) static thread_local std::array<char, std::size_t{64} * 1024>
        buffer;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got <= 0) {
            return;  // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got;) {
            struct inotify_event event {};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                if (onOverflow) {
                    onOverflow();
                }
                continue;
            }
            const quint32 what = whatOf(event.mask);
            if (what != 0 && onEvent) {
                // The name is padded with NULs to the length the kernel gives.
                onEvent(event.wd, what,
                        QByteArrayView(name, static_cast<qsizetype>(::strnlen(name, event.len))));
            }
        }
    }
#endif
}

}  // namespace platform
