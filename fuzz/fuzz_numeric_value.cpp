// The numeric value of any text: the stored lengths, codes and flags are all read this way,
// whatever another program left in a field.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cmath>
#include <cstdint>

#include "store/NumericValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // A length as the program stores it reads back as itself.
    const auto length = input.ConsumeIntegralInRange<qint64>(0, qint64(1) << 53);
    if (store::numericValue(store::numberText(length)) != static_cast<double>(length)) {
        __builtin_trap();
    }
    // Any text, taken both as the store's UTF-8 bytes and as UTF-16 units.
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QString fromUtf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QString fromUtf16 = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size() / 2));
    for (const QString& text : {fromUtf8, fromUtf16}) {
        const double value = store::numericValue(text);
        // No text is read as "not a number": a comparison with a length must mean something.
        if (std::isnan(value)) {
            __builtin_trap();
        }
        // Blanks before the number change nothing.
        if (store::numericValue(QStringLiteral("  ") + text) != value) {
            __builtin_trap();
        }
    }
    return 0;
}
