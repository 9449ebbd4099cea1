/*
 * Converts between doubles and the number text in which a run keeps its counts and lengths. The
 * sign position that write fills is what read skips or takes as a minus, so whole numbers below
 * 2^53 come back exactly.
 */
#include "run/NumberText.h"

#include <cmath>

namespace NumberText {

namespace {

// Whole numbers up to here are exact in a double and written without an exponent.
constexpr double largestExactWhole = 9007199254740992.0; // 2^53

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString write(double value)
{
    const QChar sign = value < 0 ? QLatin1Char('-') : QLatin1Char(' ');
    const double magnitude = std::abs(value);
    // Counts and lengths are whole numbers: the common case, and the fast one.
    if (magnitude < largestExactWhole && magnitude == std::floor(magnitude))
        return sign + QString::number(static_cast<qint64>(magnitude));
    return sign + QString::number(magnitude, 'g', 15);
}

double read(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    const qsizetype digitsStart = i;
    double whole = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        whole = whole * 10 + (text[i++].unicode() - '0');
    const bool anyWholeDigit = i > digitsStart;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        if (anyWholeDigit || i > fractionStart)
            return text.sliced(start, i - start).toString().toDouble();
    }
    // A lone sign, an empty text or a word such as "Text4" ends here.
    if (!anyWholeDigit)
        return 0;
    return negative ? -whole : whole;
}

} // namespace NumberText
