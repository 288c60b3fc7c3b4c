#include "platform/system/FileContents.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#endif

namespace platform {

namespace {

#ifdef Q_OS_UNIX
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

const QString kNotAFile = QStringLiteral("it is no longer a regular file");

}  // namespace

void FileContents::fail(const QString& why) {
    m_failure = why.isEmpty() ? QStringLiteral("it cannot be read") : why;
}

#ifdef Q_OS_UNIX

FileContents::FileContents(QByteArrayView storedPath) {
    const std::string name(storedPath.data(), static_cast<std::size_t>(storedPath.size()));
    if (name.empty() || name.find('\0') != std::string::npos) {
        fail(systemReason(ENOENT));
        return;
    }
    // Without O_NONBLOCK the opening of a FIFO would wait for a writer.
    m_descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_descriptor < 0) {
        fail(systemReason(errno));
        return;
    }
    struct stat facts {};
    if (::fstat(m_descriptor, &facts) != 0) {
        fail(systemReason(errno));
    } else if (!S_ISREG(facts.st_mode)) {
        fail(kNotAFile);
    }
}

FileContents::~FileContents() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

QByteArray FileContents::read(qint64 offset, qint64 count) {
    if (!isOpen() || count <= 0) {
        return {};
    }
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_descriptor, bytes.data() + done,
                                    static_cast<std::size_t>(count - done), offset + done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(systemReason(errno));
            return {};
        }
        if (got == 0) {
            break;  // the file ends here, shorter than when it was looked at
        }
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

#else

FileContents::FileContents(QByteArrayView storedPath)
    : m_file(new QFile(QString::fromUtf8(storedPath))) {
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fail(m_file->errorString());
    } else if (m_file->isSequential()) {
        fail(kNotAFile);
    }
}

FileContents::~FileContents() {
    delete m_file;
}

QByteArray FileContents::read(qint64 offset, qint64 count) {
    if (!isOpen() || count <= 0) {
        return {};
    }
    if (!m_file->seek(offset)) {
        return {};
    }
    QByteArray bytes = m_file->read(count);
    if (bytes.isNull() && m_file->error() != QFileDevice::NoError) {
        fail(m_file->errorString());
    }
    return bytes;
}

#endif

}  // namespace platform
