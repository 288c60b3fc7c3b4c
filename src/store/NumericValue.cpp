#include "store/NumericValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace store {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

}  // namespace

double numericValue(QStringView text) {
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool negative = false;
    bool seenSign = false;
    bool seenDigit = false;
    bool inFraction = false;
    for (const QChar c : text) {
        if (isBlank(c)) {
            continue;
        }
        if (!seenSign && !seenDigit && !inFraction && (c == u'+' || c == u'-')) {
            seenSign = true;
            negative = c == u'-';
            continue;
        }
        if (c == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        seenDigit = true;
        const int digit = c.unicode() - u'0';
        if (inFraction) {
            scale /= 10;
            fraction += digit * scale;
        } else {
            whole = whole * 10 + digit;
        }
    }
    const double value = whole + fraction;
    return negative ? -value : value;
}

QString numberText(qint64 value) {
    return QString::number(value);
}

QString decimalText(double value) {
    if (std::isnan(value) || value == 0) {
        return QStringLiteral("0");  // also -0, of a lone minus sign
    }
    if (std::isinf(value)) {
        value = std::copysign(std::numeric_limits<double>::max(), value);
    }
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

}  // namespace store
