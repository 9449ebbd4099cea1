#include "service/gate/LocalStartBudget.h"

using namespace std::chrono;

LocalStartBudget::LocalStartBudget(const ServiceLimits& limits)
    : m_inFlight(limits.lookupsInFlightPerHost),
      m_startsPerWindow(limits.startsPerWindow),
      m_window((limits.startWindow + limits.arrivalMargin).count())
{
    m_clock.start();
}

void LocalStartBudget::ask(std::function<void(StartDecision)> decided)
{
    decided(decide());
}

void LocalStartBudget::backOff(milliseconds pause)
{
    m_backedOffUntil = std::max(m_backedOffUntil, now() + pause.count());
}

milliseconds LocalStartBudget::pauseLeft() const
{
    return milliseconds(std::max<qint64>(0, m_backedOffUntil - now()));
}

StartDecision LocalStartBudget::decide()
{
    if (const milliseconds pause = pauseLeft(); pause > 0ms)
        return {StartDecision::Verdict::BackedOff, pause, {}};
    const qint64 at = now();
    forgetStartsBefore(at - m_window);
    // Full: the gate asks again as soon as one of its lookups has ended.
    if (*m_running >= m_inFlight)
        return {StartDecision::Verdict::Wait, milliseconds(m_window), {}};
    if (m_recentStarts.size() >= m_startsPerWindow)
        return {StartDecision::Verdict::Wait, milliseconds(m_recentStarts.first() + m_window - at), {}};
    return {StartDecision::Verdict::Start, milliseconds(0), record()};
}

StartPermit LocalStartBudget::record()
{
    const qint64 at = now();
    // Here too: a budget that only records never decides, and would keep them all.
    forgetStartsBefore(at - m_window);
    m_recentStarts.append(at);
    return StartPermit::counted(m_running);
}

void LocalStartBudget::forgetStartsBefore(qint64 time)
{
    while (!m_recentStarts.isEmpty() && m_recentStarts.first() <= time)
        m_recentStarts.removeFirst();
}
