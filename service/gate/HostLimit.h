#pragma once

#include <QString>

#include <chrono>

struct ServicePolicy;

// What one registry host is allowed at one moment: lookups at once, and starts
// within the service's start window (ServicePolicy::startWindow).
struct HostLimit
{
    int inFlight = 1;
    double startsPerWindow = 1;

    // The service's limits as they stand, for a host with no figures of its own.
    static HostLimit ceilingOf(const ServicePolicy& limits);

    // The starts a sliding window counts, and how long that window is, for this
    // rate: 2.5 a second are 2 within 0.8 s, 0.5 a second 1 within 2 s.
    int startsCounted() const;
    // Of the lookups at once, the look-ahead may have all but one running, so that a
    // check starts at once; one where there is one, which a check waits for.
    int lookAheadInFlight() const { return inFlight > 1 ? inFlight - 1 : 1; }
    std::chrono::milliseconds windowFor(std::chrono::milliseconds startWindow) const;
    // For the service's log and --probe: "höchstens 1 Abfrage zugleich und 2,5 je Sekunde".
    QString text(std::chrono::milliseconds startWindow) const;
};
