/*
 * Limits questions by a count of those in flight and a sliding window of start times: wait() must
 * give 0 before started(), and ended() follows once for each start.
 */
#include "net/DnsPacing.h"

namespace {

constexpr qint64 second = 1000;

} // namespace

DnsPacing::DnsPacing(int maxInFlight, int perSecond)
    : m_maxInFlight(maxInFlight), m_perSecond(perSecond)
{
    Q_ASSERT(maxInFlight > 0 && perSecond > 0);
}

qint64 DnsPacing::wait(qint64 now) const
{
    if (m_inFlight >= m_maxInFlight)
        return -1;
    if (qsizetype(m_starts.size()) < m_perSecond)
        return 0;
    // With perSecond 2 and starts at 0 and 300, asking at 400 gives 0 + 1000 - 400 = 600.
    return qMax<qint64>(0, m_starts.front() + second - now);
}

void DnsPacing::started(qint64 now)
{
    Q_ASSERT(wait(now) == 0);
    if (qsizetype(m_starts.size()) == m_perSecond)
        m_starts.pop_front();
    m_starts.push_back(now);
    m_peakInFlight = qMax(m_peakInFlight, ++m_inFlight);
}

void DnsPacing::ended()
{
    Q_ASSERT(m_inFlight > 0);
    --m_inFlight;
}
