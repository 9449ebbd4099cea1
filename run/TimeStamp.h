#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time stamp that starts a log entry: the locale's short date with a four-digit
// year, one blank, the locale's short time with seconds added in its own style
// ("18.12.2026 12:57:18" in German, "18.12.2026 12.57.18" in Finnish). The C and POSIX
// locales write German stamps.
class TimeStamp
{
public:
    explicit TimeStamp(const QLocale& locale = QLocale::system());

    QString text(const QDateTime& when) const;

private:
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    // Many log lines share a second; formatting is the costly part of a check.
    mutable qint64 m_lastDay = 0;
    mutable int m_lastSecond = -1;
    mutable QString m_lastText;
};
