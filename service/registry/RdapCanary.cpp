#include "service/registry/RdapCanary.h"
#include "service/registry/DomainName.h"
#include "service/registry/RegistryClient.h"
#include "service/lookup/RegistryTable.h"

RdapCanary::RdapCanary(RegistryClient& client, std::chrono::milliseconds keepTime)
    : m_client(client), m_keepTime(keepTime.count())
{
    m_clock.start();
}

void RdapCanary::trust(const QString& suffix, std::function<void(bool)> done)
{
    State& state = m_states[suffix];
    if (state.answeredAt >= 0 && m_clock.elapsed() - state.answeredAt < m_keepTime) {
        done(state.passed);
        return;
    }
    state.waiting.append(std::move(done));
    if (state.waiting.size() > 1)
        return;
    const RegistryEntry* entry = RegistryTable::find(suffix);
    // The service's own question, not any client's: it waits in a queue of its own.
    const bool asked = entry
        && m_client.ask(RegistryClient::Service::Rdap, DomainName(QString(entry->canary)), QHostAddress(),
                        LookupPriority::Check,
                        [this, suffix](Answer answer, const QString& reason) { answered(suffix, answer, reason); });
    if (!asked)
        answered(suffix, Answer::Unknown, QStringLiteral("kein RDAP-Server für .%1").arg(suffix));
}

void RdapCanary::answered(const QString& suffix, Answer answer, const QString& reason)
{
    State& state = m_states[suffix];
    const bool passed = passes(answer);
    state.passed = passed;
    const RegistryEntry* entry = RegistryTable::find(suffix);
    const QString canary = entry ? QString(entry->canary) : suffix;
    if (passed)
        state.failure.clear();
    else if (answer == Answer::Unknown)
        state.failure = QStringLiteral("Prüfname %1 unbeantwortet (%2)").arg(canary, reason);
    else
        state.failure = QStringLiteral("der Server hält den Prüfnamen %1 für frei").arg(canary);
    // A server that could not answer may answer next time; one that called the
    // canary free is wrong for a while.
    state.answeredAt = answer == Answer::Unknown ? -1 : m_clock.elapsed();
    // Taken out first: a caller told may ask again, and the table may grow.
    const QList<std::function<void(bool)>> waiting = std::exchange(state.waiting, {});
    for (const std::function<void(bool)>& done : waiting)
        done(passed);
}
