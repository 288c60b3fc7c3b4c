#include "platform/system/FileFacts.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "platform/Error.h"

namespace platform {

namespace {

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}

}  // namespace

qint64 fileLength(const QString& path) {
    std::error_code error;
    const auto length = std::filesystem::file_size(nativePath(path), error);
    if (error) {
        throw Error(QStringLiteral("Cannot take the length of \"%1\": %2")
                        .arg(path, QString::fromStdString(error.message())));
    }
    return static_cast<qint64>(length);
}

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

QString dateTimeText(const QDateTime& moment, const QLocale& locale) {
    return QLocale::c().toString(moment.date(), shortDateFormat(locale)) + u' ' +
           timeOfDayText(moment.time());
}

QString fileDateTime(const QString& path, const QLocale& locale) {
    const QFileInfo info(path);
    if (!info.exists()) {
        throw Error(QStringLiteral("Cannot read the date of \"%1\": no such file").arg(path));
    }
    return dateTimeText(info.lastModified(), locale);
}

QString timeOfDayText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}

}  // namespace platform
