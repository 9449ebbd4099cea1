#include "service/gate/LocalStartBudget.h"

#include <QDateTime>

using namespace std::chrono;

LocalStartBudget::LocalStartBudget(const ServicePolicy& limits, const HostLimit& ceiling)
    : m_limit(limits, ceiling), m_startWindow(limits.startWindow), m_arrivalMargin(limits.arrivalMargin)
{
    m_clock.start();
}

qint64 LocalStartBudget::wallClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void LocalStartBudget::ask(std::function<void(StartDecision)> decided)
{
    decided(decide());
}

void LocalStartBudget::backOff(milliseconds pause)
{
    m_backedOffUntil = std::max(m_backedOffUntil, now() + pause.count());
}

void LocalStartBudget::report(AdaptiveLimit::Outcome outcome)
{
    m_limit.report(outcome, wallClock());
}

HostLimit LocalStartBudget::limit() const
{
    return m_limit.now(wallClock());
}

milliseconds LocalStartBudget::pauseLeft() const
{
    return milliseconds(std::max<qint64>(0, m_backedOffUntil - now()));
}

StartDecision LocalStartBudget::decide()
{
    if (const milliseconds pause = pauseLeft(); pause > 0ms)
        return {StartDecision::Verdict::BackedOff, pause, {}};
    const HostLimit allowed = limit();
    const qint64 window = (allowed.windowFor(m_startWindow) + m_arrivalMargin).count();
    const qint64 at = now();
    // Full: the gate asks again as soon as one of its lookups has ended.
    if (*m_running >= allowed.inFlight)
        return {StartDecision::Verdict::Wait, milliseconds(window), {}};
    // The window holds as many starts as it may when the one that many back is in it.
    const qsizetype counted = allowed.startsCounted();
    if (m_recentStarts.size() >= counted) {
        const qint64 oldest = m_recentStarts.at(m_recentStarts.size() - counted);
        if (oldest > at - window)
            return {StartDecision::Verdict::Wait, milliseconds(oldest + window - at), {}};
    }
    return {StartDecision::Verdict::Start, milliseconds(0), record()};
}

StartPermit LocalStartBudget::record()
{
    const qint64 at = now();
    // Kept for the longest window the rate can come to, whatever it is now.
    forgetStartsBefore(at - (m_limit.slowest().windowFor(m_startWindow) + m_arrivalMargin).count());
    m_recentStarts.append(at);
    return StartPermit::counted(m_running);
}

void LocalStartBudget::forgetStartsBefore(qint64 time)
{
    while (!m_recentStarts.isEmpty() && m_recentStarts.first() <= time)
        m_recentStarts.removeFirst();
}
