#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace platform {

// What one look at a file tells: its length in bytes and the moment it last changed.
struct FileFacts {
    qint64 length = 0;
    qint64 modified = 0;  // seconds since 1970-01-01 UTC
    // Which file it is, and its last change to the nanosecond, from the same look.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;  // nanoseconds since 1970-01-01 UTC
};

// Both from one look; empty when the file is missing or is not a file. The path is its bytes
// as stored, UTF-8 as a rule: on systems whose names are bytes, any bytes name the file they
// spell. It makes no message and keeps no state, so many threads may look at files side by side.
std::optional<FileFacts> fileFacts(QByteArrayView storedPath);

// The length of a file in bytes; throws platform::Error when it is missing or not a file.
qint64 fileLength(const QString& path);

// The date part of a file's date-time text: day, month and two-digit year, two digits each,
// in the order and with the separator of the locale, as "dd/MM/yy" or "MM/dd/yy".
QString shortDateFormat(const QLocale& locale);

// Writes moments as "21/12/26 14:03:09": the 8-character date of a locale, a blank and the
// 24-hour time. The locale's order and separator are worked out once, not for every file.
class DateTimeFormat {
public:
    explicit DateTimeFormat(const QLocale& locale);
    QString text(const QDateTime& moment) const { return text(moment.date(), moment.time()); }
    QString text(QDate date, QTime time) const;
    // A moment in seconds since 1970-01-01 UTC, in local time.
    QString text(qint64 moment) const;

private:
    QString m_date;  // as "dd/MM/yy"
};

QString dateTimeText(const QDateTime& moment, const QLocale& locale);

// The date-time text of a file's last change; throws platform::Error when it is missing.
QString fileDateTime(const QString& path, const DateTimeFormat& format);

QString timeOfDayText(const QTime& time);

}  // namespace platform
