// The numeric value of any text: the stored lengths, codes and flags are all read this way,
// whatever another program left in a field.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>

#include "store/NumericValue.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A stored code as another program may leave it: up to 400 digits and more, which no double
// holds, with a sign, blanks or a fraction around them.
void storedCode(FuzzedDataProvider& input) {
    const auto digits = input.ConsumeIntegralInRange<std::size_t>(1, 420);
    QString code;
    for (std::size_t i = 0; i < digits; ++i) {
        code += QChar(u'0' + input.ConsumeIntegralInRange(0, 9));
    }
    const double value = store::numericValue(code);
    // Never "not a number", never below zero; past the largest double it is infinite, and
    // only there.
    check(!std::isnan(value) && value >= 0);
    check(std::isinf(value) == (value > std::numeric_limits<double>::max()));
    // Each digit more, another zero at the end, never makes the value smaller.
    check(store::numericValue(code + u'0') >= value);
    // Blanks, a sign and a fraction after it read as they do for a short code.
    check(store::numericValue(QStringLiteral(" -") + code) == -value);
    check(store::numericValue(code + QStringLiteral(".5x")) >= value);
    // What Save writes back of any code read is decimal digits, never a word such as "inf",
    // and reads back as the code, or as the largest value held where the code is larger.
    const QString written = store::decimalText(value);
    for (const QChar c : written) {
        check((c >= u'0' && c <= u'9') || c == u'.');
    }
    check(store::numericValue(written) == std::min(value, std::numeric_limits<double>::max()));
    // A code that a double holds exactly reads as itself, and its digits written back, as the
    // store keeps a number, read as the same value.
    if (value <= static_cast<double>(qint64(1) << 53)) {
        check(value == std::floor(value));
        const QString exact = store::numberText(static_cast<qint64>(value));
        check(store::numericValue(exact) == value);
        for (const QChar c : exact) {
            check(c >= u'0' && c <= u'9');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // A length as the program stores it reads back as itself.
    const auto length = input.ConsumeIntegralInRange<qint64>(0, qint64(1) << 53);
    check(store::numericValue(store::numberText(length)) == static_cast<double>(length));
    storedCode(input);
    // Any text, taken both as the store's UTF-8 bytes and as UTF-16 units.
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QString fromUtf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QString fromUtf16 = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size() / 2));
    for (const QString& text : {fromUtf8, fromUtf16}) {
        const double value = store::numericValue(text);
        // No text is read as "not a number": a comparison with a length must mean something.
        check(!std::isnan(value));
        // Blanks before the number change nothing.
        check(store::numericValue(QStringLiteral("  ") + text) == value);
    }
    return 0;
}
