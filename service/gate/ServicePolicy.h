#pragma once

#include <QtGlobal>

#include <chrono>

// How politely the service treats the registries, and how long it trusts an answer.
struct ServicePolicy
{
    // From the start of a lookup, when it is sent; its wait for the host's turn has a
    // bound of its own, which grows with the queue ahead of it.
    std::chrono::milliseconds lookupTimeout{std::chrono::seconds(10)};
    // The most any host gets: a registry's row in the table may allow less, and a
    // server named instead of the registry's own (--rdap, --whois) gets these.
    int lookupsInFlightPerHost = 2;
    int startsPerWindow = 5;
    std::chrono::milliseconds startWindow{std::chrono::seconds(1)};
    // The registry counts requests as they arrive: a start counts this much longer than
    // the window, so that one that leaves a little late (a new connection, a busy moment)
    // does not share the registry's second with the next window's first.
    std::chrono::milliseconds arrivalMargin{100};
    // A host starts at one lookup at a time, and gets one more after this many
    // definite answers in a row, each faster than slowAnswer; with none, it starts
    // at its ceiling.
    int answersForAnotherLookup = 20;
    // A slower answer means a busy host: one lookup at a time again.
    std::chrono::milliseconds slowAnswer{std::chrono::seconds(3)};
    // After a throttle, the rate comes back by a step each time this passes.
    std::chrono::milliseconds quietPeriod{std::chrono::minutes(1)};
    // A throttle text, or a 429 without Retry-After, keeps the host alone this long.
    std::chrono::milliseconds defaultBackOff{std::chrono::minutes(1)};
    // A Retry-After beyond this is not believed; the host is asked again after it.
    std::chrono::milliseconds longestBackOff{std::chrono::hours(1)};
    // A free name can be taken at any moment, a registered one rarely comes free.
    std::chrono::milliseconds freeCacheTime{std::chrono::minutes(10)};
    std::chrono::milliseconds registeredCacheTime{std::chrono::hours(24)};
    // Answers kept at most, each about 200 bytes: a service fed by DNS at its pace
    // would otherwise keep tens of millions within a day.
    qsizetype cacheEntries = 1'000'000;
    // How long a registry's RDAP server is taken at its canary's word, and how
    // often at most its canary is asked.
    std::chrono::milliseconds canaryTime{std::chrono::minutes(1)};
};
