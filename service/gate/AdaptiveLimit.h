#pragma once

#include "service/gate/HostLimit.h"
#include "service/gate/ServicePolicy.h"

#include <QString>

#include <optional>

// A registry host's limit that starts low and adapts to how the host answers, below
// a ceiling it never passes. It starts at one lookup at a time, and takes one more
// after a run of answers in good time; a slow answer puts it back to one. A throttle
// (a 429, a throttle text, a refused connection) halves the rate and keeps the host at
// one lookup at a time for the rest of the day (UTC); the rate creeps back by a tenth
// of the ceiling after each quiet period since. Times are milliseconds since the
// epoch, passed in, so that several instances can agree on them.
class AdaptiveLimit
{
public:
    enum class Outcome {
        Answered, // a definite answer, in good time
        Unclear,  // an answer that tells nothing, or no answer: no evidence either way
        Slow,     // took longer than ServicePolicy::slowAnswer
        Throttled,
        Refused,
    };
    // The last throttle: the rate it left, as a share of the ceiling's, and when.
    struct Slowdown
    {
        double share = 1;
        qint64 at = 0;
    };

    AdaptiveLimit(const ServicePolicy& limits, const HostLimit& ceiling);

    // For the service's log: which host went down to what, and why.
    static QString notice(const QString& host, const HostLimit& limit, Outcome why,
                          std::chrono::milliseconds startWindow);

    HostLimit now(qint64 at) const;
    const HostLimit& ceiling() const { return m_ceiling; }
    // The lowest it can come to, however often the host throttles.
    HostLimit slowest() const;
    void report(Outcome outcome, qint64 at);
    std::optional<Slowdown> slowdown() const { return m_slowdown; }
    // A throttle seen elsewhere (another instance): taken when it is later than the
    // last one known here.
    void adopt(const Slowdown& slowdown);

private:
    double shareAt(qint64 at) const;
    bool isPinned(qint64 at) const;

    HostLimit m_ceiling;
    int m_answersForMore;
    std::chrono::milliseconds m_quietPeriod;
    int m_inFlight = 1;
    int m_streak = 0;
    std::optional<Slowdown> m_slowdown;
};
