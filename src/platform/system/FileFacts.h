#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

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

private:
    QString m_date;  // as "dd/MM/yy"
};

QString dateTimeText(const QDateTime& moment, const QLocale& locale);

// The date-time text of a file's last change; throws platform::Error when it is missing.
QString fileDateTime(const QString& path, const DateTimeFormat& format);

QString timeOfDayText(const QTime& time);

}  // namespace platform
