#pragma once

#include <QDateTime>

// The local time, its zone read once. QDateTime::currentDateTime() has the C library
// look at the zone again every time (tzset(), with TZ unset a stat of /etc/localtime),
// a twelfth of a busy run's time; here the zone's offset is worked out anew only when
// the time has passed one of the zone's changes.
namespace LocalTime {

QDateTime now();
// The same for any moment, in milliseconds since 1970 UTC.
QDateTime at(qint64 msecsSinceEpoch);

} // namespace LocalTime
