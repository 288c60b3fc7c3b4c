#include "platform/system/FileFacts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#endif

#include "platform/Error.h"

namespace platform {

#ifdef Q_OS_UNIX
namespace {

constexpr qsizetype kShortName = 512;

// stat() of a name that ends in a NUL at the given length.
int statName(const char* name, std::size_t length, struct stat& facts) {
    if (length == 0 || std::memchr(name, '\0', length) != nullptr) {
        errno = ENOENT;  // no file's name is empty or holds a NUL
        return -1;
    }
    return ::stat(name, &facts);
}

// stat() of a name's bytes, copied on the stack where they are short: the check pass measures
// every link this way.
int statBytes(QByteArrayView path, struct stat& facts) {
    const auto length = static_cast<std::size_t>(path.size());
    std::array<char, 3 * kShortName + 1> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (length < buffer.size()) {
        std::copy_n(path.data(), length, buffer.data());  // an empty view may have no data
        buffer[length] = '\0';
        return statName(buffer.data(), length, facts);
    }
    const std::string longName(path.data(), length);
    return statName(longName.c_str(), length, facts);
}

// stat() of a path, encoded on the stack where it is short.
int statPath(const QString& path, struct stat& facts) {
    // Three bytes of UTF-8 at most for each UTF-16 unit.
    std::array<char, 3 * kShortName + 1> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (path.size() < kShortName) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        char* end = encoder.appendToBuffer(buffer.data(), path);
        *end = '\0';
        return statName(buffer.data(), static_cast<std::size_t>(end - buffer.data()), facts);
    }
    const QByteArray longName = QFile::encodeName(path);
    return statName(longName.constData(), static_cast<std::size_t>(longName.size()), facts);
}

}  // namespace
#endif

namespace {

// What a look at the file gives, or why it gave nothing: the system's error number, or 0 for
// a name that is not a file's.
struct Look {
    std::optional<FileFacts> facts;
    int error = 0;
};

#ifdef Q_OS_UNIX
Look lookAt(int statResult, const struct stat& facts) {
    if (statResult != 0) {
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
Look lookAt(const QString& path) {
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

Look look(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat facts {};
    const int result = statPath(path, facts);
    return lookAt(result, facts);
#else
    return lookAt(path);
#endif
}

Look look(QByteArrayView path) {
#ifdef Q_OS_UNIX
    struct stat facts {};
    const int result = statBytes(path, facts);
    return lookAt(result, facts);
#else
    return lookAt(QString::fromUtf8(path));
#endif
}

// The facts, or an error that says what could not be done and why.
FileFacts factsOrFailure(const QString& path, const char* what) {
    const Look result = look(path);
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

qint64 fileLength(const QString& path) {
    return factsOrFailure(path, "take the length").length;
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

namespace {

void appendTwoDigits(QString& text, int value) {
    text += QChar(u'0' + value / 10 % 10);
    text += QChar(u'0' + value % 10);
}

}  // namespace

DateTimeFormat::DateTimeFormat(const QLocale& locale) : m_date(shortDateFormat(locale)) {}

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
#ifdef Q_OS_UNIX
    // The C library's local time: a pass makes this text for every change it logs.
    const auto seconds = static_cast<time_t>(moment);
    struct tm local {};
    if (localtime_r(&seconds, &local) != nullptr) {
        return text(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                    QTime(local.tm_hour, local.tm_min, local.tm_sec));
    }
#endif
    return text(QDateTime::fromSecsSinceEpoch(moment));
}

QString fileDateTime(const QString& path, const DateTimeFormat& format) {
    return format.text(factsOrFailure(path, "read the date").modified);
}

QString timeOfDayText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}

}  // namespace platform
