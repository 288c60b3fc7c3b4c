#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace platform {

// The date part of a file's date-time text: day, month and two-digit year, two digits each,
// in the order and with the separator of the locale, as "dd/MM/yy" or "MM/dd/yy".
QString shortDateFormat(const QLocale& locale);

// Writes moments as "21/12/26 14:03:09": the 8-character date of a locale, a blank and the
// 24-hour time. The locale's order and separator, and the system's time zone, are worked out
// once, not for every file: a pass writes this text for every change it logs.
class DateTimeFormat {
public:
    explicit DateTimeFormat(const QLocale& locale);
    QString text(const QDateTime& moment) const { return text(moment.date(), moment.time()); }
    QString text(QDate date, QTime time) const;
    // A moment in seconds since 1970-01-01 UTC, in the system's time zone.
    QString text(qint64 moment) const;

private:
    QString m_date;  // as "dd/MM/yy"
    QTimeZone m_zone;
};

QString dateTimeText(const QDateTime& moment, const QLocale& locale);

// The date-time text of a file's last change; throws platform::Error when it is missing.
QString fileDateTime(const QString& path, const DateTimeFormat& format);

QString timeOfDayText(const QTime& time);

}  // namespace platform
