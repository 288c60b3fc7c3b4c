#include "platform/system/DateTimeText.h"

#include "platform/system/FileFacts.h"

namespace platform {

QString shortDateFormat(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            continue;
        }
        const QChar field = c == u'd' ? u'd' : c == u'M' ? u'M' : c == u'y' ? u'y' : QChar();
        if (!field.isNull()) {
            if (!order.contains(field)) {
                order += field;
            }
        } else if (order.size() == 1 && separator.isNull() && !c.isLetter()) {
            separator = c;
        }
    }
    // A locale that names fewer than three fields falls back to day, month, year.
    for (const QChar field : {u'd', u'M', u'y'}) {
        if (!order.contains(field)) {
            order = QStringLiteral("dMy");
            break;
        }
    }
    // A locale that spells the month out ("21 Dec 2026") gives no numeric separator.
    if (separator.isNull() || format.contains(QLatin1String("MMM"))) {
        separator = u'/';
    }
    QString result;
    for (const QChar field : order) {
        if (!result.isEmpty()) {
            result += separator;
        }
        result += QString(2, field);
    }
    return result;
}

namespace {

void appendTwoDigits(QString& text, int value) {
    text += QChar(u'0' + value / 10 % 10);
    text += QChar(u'0' + value % 10);
}

}  // namespace

DateTimeFormat::DateTimeFormat(const QLocale& locale)
    : m_date(shortDateFormat(locale)), m_zone(QTimeZone::systemTimeZone()) {}

QString DateTimeFormat::text(QDate date, QTime time) const {
    QString text;
    text.reserve(17);
    for (qsizetype i = 0; i < m_date.size(); ++i) {
        const QChar c = m_date[i];
        const bool field = c == u'd' || c == u'M' || c == u'y';
        if (!field) {
            text += c;
            continue;
        }
        appendTwoDigits(text, c == u'd'   ? date.day()
                              : c == u'M' ? date.month()
                                          : date.year() % 100);
        ++i;  // each field is two letters
    }
    text += u' ';
    appendTwoDigits(text, time.hour());
    text += u':';
    appendTwoDigits(text, time.minute());
    text += u':';
    appendTwoDigits(text, time.second());
    return text;
}

QString dateTimeText(const QDateTime& moment, const QLocale& locale) {
    return DateTimeFormat(locale).text(moment);
}

QString DateTimeFormat::text(qint64 moment) const {
    // In the zone kept, not Qt's local time, which looks the system's zone up again each time.
    return text(QDateTime::fromSecsSinceEpoch(moment, m_zone));
}

QString fileDateTime(const QString& path, const DateTimeFormat& format) {
    return format.text(fileModified(path));
}

QString timeOfDayText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}

}  // namespace platform
