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

// "21/12/26 14:03:09": the 8-character date, a blank and the 24-hour time.
QString dateTimeText(const QDateTime& moment, const QLocale& locale);

// The date-time text of a file's last change; throws platform::Error when it is missing.
QString fileDateTime(const QString& path, const QLocale& locale);

QString timeOfDayText(const QTime& time);

}  // namespace platform
