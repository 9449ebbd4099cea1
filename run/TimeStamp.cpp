#include "run/TimeStamp.h"

namespace {

QString dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is ambiguous in a log that is kept for years.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Checks follow each other within a second or two; minutes alone would hide the pace.
    if (!format.contains(QLatin1Char('s'))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QLatin1String(":ss"));
    }
    return format;
}

} // namespace

TimeStamp::TimeStamp(const QLocale& locale)
    : m_locale(locale)
    , m_dateFormat(dateFormat(locale))
    , m_timeFormat(timeFormat(locale))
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
