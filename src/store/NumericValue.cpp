/*
 * Reads decimal numbers with one scan shared by UTF-16 and UTF-8 text, and writes numbers back as
 * plain decimal digits. The scan reports no errors: it stops at the first character that cannot
 * continue the number and returns what it has so far, zero if nothing.
 */
#include "store/NumericValue.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

namespace store {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Over UTF-16 or UTF-8 code units alike: every character the number is made of is ASCII.
template <typename Unit>
double valueOf(std::basic_string_view<Unit> text) {
    double whole = 0;
    double fraction = 0;
    double scale = 1;
    bool negative = false;
    bool seenSign = false;
    bool seenDigit = false;
    bool inFraction = false;
    for (const Unit unit : text) {
        // The unsigned step keeps a byte such as 0xC3 at 195 where char is signed, instead of
        // sign-extending it.
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        if (isBlank(c)) {
            continue;
        }
        // A sign counts only before the first digit or point: "5-3" stops at the minus and gives
        // 5.
        if (!seenSign && !seenDigit && !inFraction && (c == u'+' || c == u'-')) {
            seenSign = true;
            negative = c == u'-';
            continue;
        }
        // A second point falls through to the break below, so "1.2.3" gives 1.2.
        if (c == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        seenDigit = true;
        const int digit = c - u'0';
        if (inFraction) {
            // For "2.75" the scale goes 0.1, then 0.01, adding 0.7 and 0.05.
            scale /= 10;
            fraction += digit * scale;
        } else {
            whole = whole * 10 + digit;
        }
    }
    const double value = whole + fraction;
    return negative ? -value : value;
}

}  // namespace

double numericValue(QStringView text) {
    return valueOf(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}

double numericValue(QByteArrayView utf8) {
    return valueOf(std::string_view(utf8.data(), static_cast<std::size_t>(utf8.size())));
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
