/*
 * Sorts a path into one of four kinds with one stat() on Unix and with QFileInfo elsewhere, giving
 * a length only for a file.
 */
#include "platform/system/PathState.h"

#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <cerrno>
#include <string>
#endif

namespace platform {

PathState pathState(QByteArrayView path) {
#ifdef Q_OS_UNIX
    const std::string name(path.data(), static_cast<std::size_t>(path.size()));
    // stat() would stop at an inner NUL and look at a shorter path, "a" for "a\0b".
    if (name.empty() || name.find('\0') != std::string::npos) {
        return {PathKind::Missing, 0};
    }
    struct stat facts {};
    if (::stat(name.c_str(), &facts) != 0) {
        // Only these two errors prove that nothing is there; others, such as EACCES or ELOOP,
        // leave it open.
        return {errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unreadable, 0};
    }
    if (!S_ISREG(facts.st_mode)) {
        return {PathKind::NotAFile, 0};
    }
    return {PathKind::File, static_cast<qint64>(facts.st_size)};
#else
    const QFileInfo info(QString::fromUtf8(path));
    if (path.isEmpty() || !info.exists()) {
        return {PathKind::Missing, 0};
    }
    if (!info.isFile()) {
        return {PathKind::NotAFile, 0};
    }
    if (!info.isReadable()) {
        return {PathKind::Unreadable, 0};
    }
    return {PathKind::File, info.size()};
#endif
}

}  // namespace platform
