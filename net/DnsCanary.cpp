/*
 * Judges a suffix by two delegation questions, one for a made-up name and one for the registry's
 * own, and shares the verdict with whoever waits for it. trust() hands out a kept verdict at once
 * or queues the caller, and the first in the queue sends both questions. The answers land in the
 * suffix's State in either order, and answered() works out the verdict with the second.
 */
#include "net/DnsCanary.h"
#include "net/DnsResolver.h"

#include <QRandomGenerator>

namespace {

// 26^30 names: no one registers the one asked, and no cache has seen it before.
QString randomName(const QString& suffix)
{
    constexpr int letters = 30;
    QString label(letters, Qt::Uninitialized);
    for (QChar& letter : label)
        letter = QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return label + u'.' + suffix;
}

} // namespace

QString DnsCanary::Verdict::finding() const
{
    if (passed)
        return QStringLiteral("antwortet richtig");
    // The random name is judged first: while it shows as delegated, a delegated registry name
    // proves nothing. The last line is reached only when the random name got NXDOMAIN as it must,
    // so the registry name is what failed.
    if (random.evidence == DnsDelegation::Evidence::Delegated)
        return QStringLiteral("Zufallsname delegiert: Platzhalter-Zone oder ein DNS-Server, der alles beantwortet");
    if (random.evidence == DnsDelegation::Evidence::None)
        return QStringLiteral("Zufallsname ohne Antwort: %1").arg(random.shownDetail());
    return QStringLiteral("%1 nicht delegiert: %2").arg(registryName, registry.shownDetail());
}

DnsCanary::DnsCanary(DnsResolver& resolver, std::chrono::milliseconds keepTime)
    : m_resolver(resolver), m_keepTime(keepTime.count())
{
    m_clock.start();
}

void DnsCanary::trust(const QString& suffix, const QString& registryName, std::function<void(const Verdict&)> done)
{
    State& state = m_states[suffix];
    // With a keep time of 1000, a verdict from 5000 still serves at 5999 and is asked for anew at
    // 6000.
    if (state.answeredAt >= 0 && m_clock.elapsed() - state.answeredAt < m_keepTime) {
        done(state.verdict);
        return;
    }
    state.waiting.append(std::move(done));
    // Only the first caller sends questions; later ones join the round under way.
    if (state.waiting.size() > 1)
        return;
    state.verdict = {};
    state.verdict.randomName = randomName(suffix);
    state.verdict.registryName = registryName;
    state.unanswered = 2;
    m_resolver.askDelegation(state.verdict.randomName, &m_context, [this, suffix](const DnsDelegation& random) {
        // Looked up again, not captured by reference: another suffix may have grown the table and
        // moved this State.
        m_states[suffix].verdict.random = random;
        answered(suffix);
    });
    m_resolver.askDelegation(registryName, &m_context, [this, suffix](const DnsDelegation& registry) {
        m_states[suffix].verdict.registry = registry;
        answered(suffix);
    });
}

void DnsCanary::answered(const QString& suffix)
{
    State& state = m_states[suffix];
    if (--state.unanswered > 0)
        return;
    Verdict& verdict = state.verdict;
    verdict.passed = verdict.random.evidence == DnsDelegation::Evidence::NotDelegated
        && verdict.registry.evidence == DnsDelegation::Evidence::Delegated;
    // A resolver that did not reply may reply next time; one that did is wrong for a while.
    state.answeredAt = verdict.random.replied && verdict.registry.replied ? m_clock.elapsed() : -1;
    // Taken out first: a caller told may ask again, and the table may grow.
    const Verdict told = verdict;
    if (m_told)
        m_told(suffix, told);
    const QList<std::function<void(const Verdict&)>> waiting = std::exchange(state.waiting, {});
    for (const std::function<void(const Verdict&)>& done : waiting)
        done(told);
}

void DnsCanary::tellVerdicts(std::function<void(const QString&, const Verdict&)> told)
{
    m_told = std::move(told);
}
