#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace store {

// The value of the decimal number a text begins with, blanks ignored: " 3x" is 3, "1 2" is
// 12, "" and "x1" are 0. Every stored number is read this way.
double numericValue(QStringView text);
// The same of a text as the store keeps it, UTF-8: only ASCII counts, so the two agree.
double numericValue(QByteArrayView utf8);

// A whole number as the store keeps it: plain decimal digits, no blank or separator.
QString numberText(qint64 value);

// A number read by numericValue as the store keeps it: decimal, without blanks ("7", "-3",
// "2.5"). A value too large to hold, as one of hundreds of digits reads, is written as the
// largest one held, with its sign; never as a word such as "inf".
QString decimalText(double value);

}  // namespace store
