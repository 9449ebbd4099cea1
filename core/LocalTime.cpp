#include "core/LocalTime.h"

#include <QTimeZone>

#include <limits>

namespace {

// The zone's offset from UTC between two of its changes.
struct Offset
{
    qint64 since = 0;
    qint64 until = 0;
    int seconds = 0;
};

const QTimeZone& systemZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

Offset offsetAt(const QTimeZone& zone, qint64 utc)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC);
    const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(at);
    return {previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
            next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
            zone.offsetFromUtc(at)};
}

} // namespace

QDateTime LocalTime::now()
{
    return at(QDateTime::currentMSecsSinceEpoch());
}

QDateTime LocalTime::at(qint64 msecsSinceEpoch)
{
    const QTimeZone& zone = systemZone();
    // A TZ that Qt cannot read is left to the C library, as before.
    if (!zone.isValid())
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
    // Each thread its own, so that none waits for another's.
    thread_local Offset offset;
    if (msecsSinceEpoch < offset.since || msecsSinceEpoch >= offset.until)
        offset = offsetAt(zone, msecsSinceEpoch);
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, offset.seconds);
}
