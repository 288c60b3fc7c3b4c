#include "platform/system/FileFacts.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#else
#include <QDateTime>
#include <QFileInfo>
#endif

#include "platform/Error.h"

namespace platform {

namespace {

// What a look at the file gives, or why it gave nothing: the system's error number, or 0 for
// a name that is not a file's.
struct Look {
    std::optional<FileFacts> facts;
    int error = 0;
};

#ifdef Q_OS_UNIX

// One stat() of the name's bytes, made a C string on the stack: the pass looks at every link
// so. A name that is empty, holds a NUL or is longer than the system takes names no file, as
// the system would answer.
Look look(QByteArrayView name) {
    if (name.isEmpty() || name.contains('\0')) {
        return {std::nullopt, ENOENT};
    }
    std::array<char, PATH_MAX> terminated;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (name.size() >= static_cast<qsizetype>(terminated.size())) {
        return {std::nullopt, ENAMETOOLONG};
    }
    std::copy_n(name.data(), name.size(), terminated.data());
    terminated[static_cast<std::size_t>(name.size())] = '\0';
    struct stat facts {};
    if (::stat(terminated.data(), &facts) != 0) {
        return {std::nullopt, errno};
    }
    if (!S_ISREG(facts.st_mode)) {
        return {};
    }
    return {FileFacts{.length = static_cast<qint64>(facts.st_size),
                      .modified = static_cast<qint64>(facts.st_mtim.tv_sec),
                      .device = static_cast<quint64>(facts.st_dev),
                      .inode = static_cast<quint64>(facts.st_ino),
                      .modifiedNs = static_cast<qint64>(facts.st_mtim.tv_sec) * 1'000'000'000 +
                                    static_cast<qint64>(facts.st_mtim.tv_nsec)}};
}

#else

Look look(QByteArrayView name) {
    const QString path = QString::fromUtf8(name);
    const QFileInfo info(path);
    if (path.isEmpty() || path.contains(QChar(u'\0')) || !info.exists()) {
        return {std::nullopt, ENOENT};
    }
    if (!info.isFile()) {
        return {};
    }
    const QDateTime modified = info.lastModified();
    return {FileFacts{.length = info.size(),
                      .modified = modified.toSecsSinceEpoch(),
                      .device = 0,
                      .inode = 0,
                      .modifiedNs = modified.toMSecsSinceEpoch() * 1'000'000}};
}

#endif

// The facts, or an error that says what could not be done and why.
FileFacts factsOrFailure(const QString& path, const char* what) {
    const Look result = look(QFile::encodeName(path));
    if (!result.facts) {
        const QString reason = result.error != 0
                                   ? QString::fromLocal8Bit(std::strerror(result.error))
                                   : QStringLiteral("it is not a file");
        throw Error(
            QStringLiteral("Cannot %1 of \"%2\": %3").arg(QLatin1String(what), path, reason));
    }
    return *result.facts;
}

}  // namespace

std::optional<FileFacts> fileFacts(QByteArrayView storedPath) {
    return look(storedPath).facts;
}

PathState pathState(QByteArrayView storedPath) {
    const Look result = look(storedPath);
    if (result.facts) {
        return {PathKind::File, result.facts->length};
    }
    switch (result.error) {
        case 0:
            return {PathKind::NotAFile, 0};
        case ENOENT:
        case ENOTDIR:
            return {PathKind::Missing, 0};
        default:
            return {PathKind::Unreadable, 0};
    }
}

qint64 fileLength(const QString& path) {
    return factsOrFailure(path, "take the length").length;
}

qint64 fileModified(const QString& path) {
    return factsOrFailure(path, "read the date").modified;
}

}  // namespace platform
