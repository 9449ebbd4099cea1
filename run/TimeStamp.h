#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time stamp that starts a log entry: the locale's short date with a four-digit
// year, one blank, the time of day with seconds ("18.12.2026 12:57:18" in German).
namespace TimeStamp {

QString text(const QDateTime& when, const QLocale& locale = QLocale::system());

} // namespace TimeStamp
