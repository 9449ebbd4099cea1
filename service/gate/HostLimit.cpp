/*
 * Turns a host's start rate, which may be a fraction, into the whole number and window length a
 * sliding window needs, and into German text.
 */
#include "service/gate/HostLimit.h"
#include "service/gate/ServicePolicy.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

HostLimit HostLimit::ceilingOf(const ServicePolicy& limits)
{
    return {limits.lookupsInFlightPerHost, double(limits.startsPerWindow)};
}

int HostLimit::startsCounted() const
{
    return std::max(1, int(std::floor(startsPerWindow)));
}

std::chrono::milliseconds HostLimit::windowFor(std::chrono::milliseconds startWindow) const
{
    // Resizes the window by what the rounding in startsCounted() changed: 0.3 starts in 1000 ms
    // become 1 in 3333 ms. startsPerWindow must be above zero.
    return std::chrono::milliseconds(std::llround(double(startWindow.count()) * startsCounted() / startsPerWindow));
}

QString HostLimit::text(std::chrono::milliseconds startWindow) const
{
    const double perSecond = startsPerWindow * 1000.0 / double(std::max<qint64>(1, startWindow.count()));
    return QStringLiteral("höchstens %1 %2 zugleich und %3 je Sekunde")
        .arg(inFlight)
        .arg(inFlight == 1 ? QStringLiteral("Abfrage") : QStringLiteral("Abfragen"))
        .arg(QLocale(QLocale::German).toString(perSecond, 'g', 3));
}
