#include "run/TimeStamp.h"

#include <QList>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is ambiguous in a log that is kept for years.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// One field of a time format ("HH", "mm", "AP"), where it stands.
struct Field
{
    qsizetype start = 0;
    qsizetype length = 0;
    QChar letter;

    qsizetype end() const { return start + length; }
};

// The fields of a QLocale time format in their order; quoted text is none.
QList<Field> fieldsOf(QStringView format)
{
    QList<Field> fields;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        qsizetype end = i + 1;
        while (end < format.size() && format[end] == c)
            ++end;
        if (c.isLetter())
            fields.append({i, end - i, c});
        i = end;
    }
    return fields;
}

std::optional<Field> field(const QList<Field>& fields, QLatin1StringView letters)
{
    for (const Field& f : fields) {
        if (letters.contains(f.letter))
            return f;
    }
    return std::nullopt;
}

// What the locale writes between minutes and seconds: the sign it puts between hours
// and minutes (Finnish "9.07" gives "9.07.05"); where that is a word, as in Canadian
// French "9 h 07", what its long time has there ("9 h 07 min 05").
QString secondsSeparator(const QLocale& locale, QStringView shortFormat, const Field& hours,
                         const Field& minutes)
{
    const QStringView between = shortFormat.sliced(hours.end(), minutes.start - hours.end());
    if (between.size() == 1 && !between[0].isLetterOrNumber() && !between[0].isSpace() && between[0] != u'\'')
        return between.toString();
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    const QList<Field> longFields = fieldsOf(longFormat);
    const std::optional<Field> longMinutes = field(longFields, "m"_L1);
    const std::optional<Field> longSeconds = field(longFields, "s"_L1);
    if (longMinutes && longSeconds && longMinutes->end() < longSeconds->start)
        return longFormat.sliced(longMinutes->end(), longSeconds->start - longMinutes->end());
    return QStringLiteral(":");
}

QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const QList<Field> fields = fieldsOf(format);
    // Checks follow each other within a second or two; minutes alone would hide the pace.
    if (field(fields, "s"_L1))
        return format;
    const std::optional<Field> hours = field(fields, "hH"_L1);
    const std::optional<Field> minutes = field(fields, "m"_L1);
    // No locale Qt knows lacks them; should one, its log still gets the whole time.
    if (!hours || !minutes || minutes->start < hours->end())
        return QStringLiteral("HH:mm:ss");
    format.insert(minutes->end(), secondsSeparator(locale, format, *hours, *minutes) + QStringLiteral("ss"));
    // "9:7:05" would read oddly; the locales with a one-digit minute (Yoruba's "H:m")
    // pad it in their long time too.
    if (minutes->length == 1)
        format.insert(minutes->start, u'm');
    return format;
}

// "C" and "POSIX" are what a system says when no one chose a format ("18 Dec 2026"
// amid German texts); the window is German, so its stamps are too.
QLocale chosenOrGerman(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : locale;
}

} // namespace

TimeStamp::TimeStamp(const QLocale& locale)
    : m_locale(chosenOrGerman(locale))
    , m_dateFormat(dateFormat(m_locale))
    , m_timeFormat(timeFormat(m_locale))
{
}

QString TimeStamp::text(const QDateTime& when) const
{
    const qint64 day = when.date().toJulianDay();
    const int second = when.time().msecsSinceStartOfDay() / 1000;
    if (day != m_lastDay || second != m_lastSecond) {
        m_lastText = m_locale.toString(when.date(), m_dateFormat) + QLatin1Char(' ')
            + m_locale.toString(when.time(), m_timeFormat);
        m_lastDay = day;
        m_lastSecond = second;
    }
    return m_lastText;
}
