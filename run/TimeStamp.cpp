#include "TimeStamp.h"

namespace TimeStamp {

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

QString text(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.date(), dateFormat(locale)) + QLatin1Char(' ')
        + locale.toString(when.time(), timeFormat(locale));
}

} // namespace TimeStamp
