/*
 * Queues lookups and starts them in turn as the budget grants permits. pump() puts the question,
 * and decided() starts the oldest lookup still alive, sets a timer to ask again, or abandons the
 * queue. A started lookup's permit stays in m_running until its finished signal erases it and
 * pumps again.
 */
#include "service/HostGate.h"
#include "service/Lookup.h"

HostGate::HostGate(const ServiceLimits& limits, std::unique_ptr<StartBudget> budget, QObject* parent)
    : QObject(parent), m_limits(limits), m_budget(std::move(budget))
{
    m_askAgain.setSingleShot(true);
    connect(&m_askAgain, &QTimer::timeout, this, &HostGate::pump);
}

void HostGate::submit(Lookup* lookup)
{
    connect(lookup, &Lookup::finished, this, [this, lookup] { lookupEnded(lookup); });
    connect(lookup, &Lookup::throttled, this, &HostGate::backOff);
    m_waiting.append(lookup);
    pump();
}

void HostGate::pump()
{
    // Returning while a question is open strands nobody: its answer starts, times or abandons
    // whatever is queued by then.
    if (m_asking || m_waiting.isEmpty())
        return;
    m_askAgain.stop();
    m_asking = true;
    m_budget->ask([this](StartDecision decision) { decided(std::move(decision)); });
}

void HostGate::decided(StartDecision decision)
{
    m_asking = false;
    switch (decision.verdict) {
    case StartDecision::Verdict::Start: {
        QPointer<Lookup> lookup;
        while (!lookup && !m_waiting.isEmpty())
            lookup = m_waiting.takeFirst();
        // Nobody left to start: the permit goes back as it is dropped.
        if (!lookup)
            return;
        // Before the start, which may end the lookup at once.
        m_running.emplace(lookup.get(), std::move(decision.permit));
        lookup->start();
        pump();
        break;
    }
    case StartDecision::Verdict::Wait:
        if (!m_waiting.isEmpty())
            m_askAgain.start(decision.time);
        break;
    case StartDecision::Verdict::BackedOff:
        abandonWaiting();
        break;
    }
}

void HostGate::lookupEnded(Lookup* lookup)
{
    // Nothing erased means the lookup ended while still queued, for instance at its deadline, and
    // held no permit.
    if (m_running.erase(lookup) == 0)
        m_waiting.removeOne(lookup);
    pump();
}

void HostGate::backOff(std::optional<std::chrono::seconds> retryAfter)
{
    const std::chrono::milliseconds asked
        = retryAfter ? std::chrono::milliseconds(*retryAfter) : m_limits.defaultBackOff;
    m_budget->backOff(std::min(asked, m_limits.longestBackOff));
    abandonWaiting();
}

void HostGate::abandonWaiting()
{
    // The queue is emptied first because abandon() emits finished, which comes back through
    // lookupEnded() and would otherwise change the list during this loop.
    const QList<QPointer<Lookup>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<Lookup>& lookup : waiting) {
        if (lookup)
            lookup->abandon();
    }
}
