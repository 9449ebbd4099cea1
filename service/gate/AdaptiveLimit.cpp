/*
 * Works out how many lookups a host gets at once and at what rate, from the outcomes passed to
 * report. Two things adapt separately: m_inFlight grows with answers and falls back to one, while
 * the rate is not stored but computed from the last slowdown and the time asked about. now
 * combines both under the ceiling.
 */
#include "service/gate/AdaptiveLimit.h"

#include <algorithm>

namespace {

constexpr qint64 day = 24 * 60 * 60 * 1000;
// The rate comes back by this share of the ceiling's in each quiet period.
constexpr double creepStep = 0.1;
// However often a host throttles, it gets this share of its ceiling's rate; its
// pauses keep it alone meanwhile.
constexpr double smallestShare = 1.0 / 32;

} // namespace

// With answersForAnotherLookup at 0 there is no slow start: the host begins at the ceiling's
// number of lookups.
AdaptiveLimit::AdaptiveLimit(const ServicePolicy& limits, const HostLimit& ceiling)
    : m_ceiling(ceiling),
      m_answersForMore(limits.answersForAnotherLookup),
      m_quietPeriod(limits.quietPeriod),
      m_inFlight(m_answersForMore == 0 ? ceiling.inFlight : 1)
{
}

QString AdaptiveLimit::notice(const QString& host, const HostLimit& limit, Outcome why,
                              std::chrono::milliseconds startWindow)
{
    QString reason;
    switch (why) {
    case Outcome::Throttled:
        reason = QStringLiteral("sie bremst (429 oder Hinweis auf zu viele Abfragen)");
        break;
    case Outcome::Refused:
        reason = QStringLiteral("sie lehnt Verbindungen ab");
        break;
    default:
        reason = QStringLiteral("sie antwortet langsam");
        break;
    }
    return QStringLiteral("%1 wird langsamer gefragt, %2: %3.").arg(host, reason, limit.text(startWindow));
}

HostLimit AdaptiveLimit::now(qint64 at) const
{
    // While pinned, m_inFlight may still grow through report; that growth shows once the UTC day
    // is over.
    return {isPinned(at) ? 1 : std::min(m_inFlight, m_ceiling.inFlight), m_ceiling.startsPerWindow * shareAt(at)};
}

HostLimit AdaptiveLimit::slowest() const
{
    return {1, m_ceiling.startsPerWindow * smallestShare};
}

void AdaptiveLimit::report(Outcome outcome, qint64 at)
{
    switch (outcome) {
    case Outcome::Answered:
        if (++m_streak >= m_answersForMore && m_inFlight < m_ceiling.inFlight) {
            ++m_inFlight;
            m_streak = 0;
        }
        break;
    case Outcome::Unclear:
        m_streak = 0;
        break;
    case Outcome::Slow:
        m_inFlight = 1;
        m_streak = 0;
        break;
    case Outcome::Throttled:
    case Outcome::Refused:
        m_inFlight = 1;
        m_streak = 0;
        // Halves the share in force now, not the one stored: 0.5 left two quiet periods ago has
        // crept to 0.7, so this leaves 0.35.
        m_slowdown = Slowdown{std::max(smallestShare, shareAt(at) / 2), at};
        break;
    }
}

void AdaptiveLimit::adopt(const Slowdown& slowdown)
{
    // A slowdown already known has the same time and is skipped, so seeing it again does not reset
    // the streak.
    if (m_slowdown && m_slowdown->at >= slowdown.at)
        return;
    m_slowdown = slowdown;
    m_inFlight = 1;
    m_streak = 0;
}

double AdaptiveLimit::shareAt(qint64 at) const
{
    if (!m_slowdown)
        return 1;
    const qint64 quiet = std::max<qint64>(1, m_quietPeriod.count());
    // Only whole quiet periods count: from a share of 0.5, three give 0.8 and five the full rate.
    // A time before the slowdown counts as none.
    const qint64 steps = std::max<qint64>(0, at - m_slowdown->at) / quiet;
    return std::min(1.0, m_slowdown->share + creepStep * double(steps));
}

bool AdaptiveLimit::isPinned(qint64 at) const
{
    return m_slowdown && at / day == m_slowdown->at / day;
}
