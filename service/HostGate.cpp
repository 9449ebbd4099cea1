#include "service/HostGate.h"
#include "service/Lookup.h"

HostGate::HostGate(const ServiceLimits& limits, QObject* parent) : QObject(parent), m_limits(limits)
{
    m_clock.start();
    m_nextStart.setSingleShot(true);
    connect(&m_nextStart, &QTimer::timeout, this, &HostGate::pump);
}

void HostGate::submit(Lookup* lookup)
{
    if (isBackedOff()) {
        lookup->abandon();
        return;
    }
    connect(lookup, &Lookup::finished, this, [this, lookup] { lookupEnded(lookup); });
    connect(lookup, &Lookup::throttled, this, &HostGate::backOff);
    m_waiting.append(lookup);
    pump();
}

void HostGate::pump()
{
    const qint64 now = m_clock.elapsed();
    const qint64 window = m_limits.startWindow.count();
    while (!m_recentStarts.isEmpty() && m_recentStarts.first() <= now - window)
        m_recentStarts.removeFirst();
    while (!m_waiting.isEmpty() && m_running < m_limits.lookupsInFlightPerHost
           && m_recentStarts.size() < m_limits.startsPerWindow) {
        const QPointer<Lookup> lookup = m_waiting.takeFirst();
        if (!lookup)
            continue;
        ++m_running;
        m_recentStarts.append(now);
        lookup->start();
    }
    if (!m_waiting.isEmpty() && !m_recentStarts.isEmpty()
        && m_recentStarts.size() >= m_limits.startsPerWindow && !m_nextStart.isActive())
        m_nextStart.start(std::chrono::milliseconds(m_recentStarts.first() + window - now));
}

void HostGate::lookupEnded(Lookup* lookup)
{
    if (lookup->isStarted())
        --m_running;
    else
        m_waiting.removeOne(lookup);
    pump();
}

void HostGate::backOff(std::optional<std::chrono::seconds> retryAfter)
{
    const std::chrono::milliseconds asked
        = retryAfter ? std::chrono::milliseconds(*retryAfter) : m_limits.defaultBackOff;
    const std::chrono::milliseconds pause = std::min(asked, m_limits.longestBackOff);
    m_backedOffUntil = std::max(m_backedOffUntil, m_clock.elapsed() + pause.count());
    const QList<QPointer<Lookup>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<Lookup>& lookup : waiting) {
        if (lookup)
            lookup->abandon();
    }
}

bool HostGate::isBackedOff() const
{
    return m_clock.elapsed() < m_backedOffUntil;
}
