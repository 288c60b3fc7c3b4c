#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace platform {

// A file opened for reading after a look at it found a regular file. The opening never waits
// (a FIFO put in the file's place since the look does not hold the caller) and the file is read
// only while it is still a regular file; a file that cannot be opened or read says why. Each
// read asks for its bytes at a place, so that what the file does meanwhile cannot move it.
// Safe to use from several threads, each with a file of its own.
class FileContents {
public:
    // The path as the store keeps its bytes, as for fileFacts().
    explicit FileContents(QByteArrayView storedPath);
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    bool isOpen() const { return m_failure.isEmpty(); }
    // Why the file could not be opened or read, for the operator ("Permission denied").
    const QString& failure() const { return m_failure; }

    // Up to `count` bytes from `offset`, fewer where the file ends sooner; empty with failure()
    // set where it cannot be read.
    QByteArray read(qint64 offset, qint64 count);

private:
    void fail(const QString& why);

#ifdef Q_OS_UNIX
    int m_descriptor = -1;
#else
    class QFile* m_file = nullptr;
#endif
    QString m_failure;
};

}  // namespace platform
