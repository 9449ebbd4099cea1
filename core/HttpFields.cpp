/*
 * Turns the raw text of HTTP fields into tokens, numbers, pauses and directives, each function
 * working from its arguments alone. Both retryAfter and length read digits through deltaSeconds,
 * whose answer to an overflow is the largest qint64: the first takes that as a pause, the second
 * as no length. listOf cuts at each comma, while directivesOf scans by character so that a quoted
 * argument may hold one.
 */
#include "core/HttpFields.h"
#include "core/AsciiDigits.h"
#include "core/HttpDate.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

namespace HttpFields {

bool isToken(QByteArrayView text)
{
    static constexpr QByteArrayView punctuation("!#$%&'*+-.^_`|~");
    // all_of is true of an empty range, so empty text needs its own test.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || punctuation.contains(c);
    });
}

QByteArrayList listOf(const QByteArrayList& lines)
{
    QByteArrayList members;
    for (const QByteArray& line : lines) {
        for (const QByteArray& member : line.split(',')) {
            const QByteArray trimmed = member.trimmed();
            if (!trimmed.isEmpty())
                members.append(trimmed);
        }
    }
    return members;
}

std::optional<qint64> deltaSeconds(QByteArrayView text)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    if (!isAsciiDigits(text))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        // Tested before multiplying, so that the next step cannot overflow: at 922337203685477580
        // a 7 still fits and gives the largest qint64, an 8 does not.
        if (value > (largest - digit) / 10)
            return largest;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::chrono::seconds> retryAfter(QByteArrayView value, const QDateTime& now)
{
    const QByteArrayView text = value.trimmed();
    // More digits than a number holds are the longest pause: longer than any is kept anyway.
    if (const std::optional<qint64> seconds = deltaSeconds(text))
        return std::chrono::seconds(*seconds);
    const QDateTime at = HttpDate::read(text);
    if (!at.isValid())
        return std::nullopt;
    return std::chrono::seconds(std::max<qint64>(0, now.secsTo(at)));
}

std::optional<qint64> length(QByteArrayView text)
{
    const std::optional<qint64> value = deltaSeconds(text);
    // The largest value also stands for an overflow, so it is refused even where the text spells
    // exactly that number.
    if (value == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return value;
}

QList<Directive> directivesOf(const QByteArrayList& lines)
{
    // The added comma keeps the last directive of one line apart from the first of the next.
    const QByteArray text = lines.join(',');
    QList<Directive> directives;
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end) {
        while (i < end && (isBlank(text[i]) || text[i] == ','))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && text[i] != '=' && text[i] != ',' && !isBlank(text[i]))
            ++i;
        if (i == nameStart)
            continue;
        Directive directive;
        directive.name = text.sliced(nameStart, i - nameStart).toLower();
        if (i < end && text[i] == '=') {
            directive.hasArgument = true;
            ++i;
            if (i < end && text[i] == '"') {
                // Stops on the closing quote, which the skip to the next comma then passes; a
                // quote left open takes the rest of the text.
                for (++i; i < end && text[i] != '"'; ++i) {
                    // The backslash goes and the character after it stays, even a quote: a\"b
                    // gives a"b. A backslash that ends the text is kept.
                    if (text[i] == '\\' && i + 1 < end)
                        ++i;
                    directive.argument += text[i];
                }
            } else {
                const qsizetype argumentStart = i;
                while (i < end && text[i] != ',' && !isBlank(text[i]))
                    ++i;
                directive.argument = text.sliced(argumentStart, i - argumentStart);
            }
        }
        // Whatever follows up to the next comma is not part of the grammar.
        while (i < end && text[i] != ',')
            ++i;
        directives.append(directive);
    }
    return directives;
}

} // namespace HttpFields
