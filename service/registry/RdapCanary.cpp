#include "service/registry/RdapCanary.h"
#include "service/registry/DomainName.h"
#include "service/registry/RegistryClient.h"
#include "service/lookup/RegistryTable.h"

RdapCanary::RdapCanary(RegistryClient& client, std::chrono::milliseconds vouchTime)
    : m_client(client), m_vouchTime(vouchTime.count())
{
    m_clock.start();
}

void RdapCanary::trust(const QString& suffix, std::function<void(bool)> done)
{
    State& state = m_states[suffix];
    if (state.asking) {
        state.waiting.append(std::move(done));
        return;
    }
    if (isRecent(state.answeredAt)) {
        done(state.passed);
        return;
    }
    // Asked lately and no answer came: not again before the vouch time is over.
    if (isRecent(state.askedAt)) {
        done(false);
        return;
    }
    state.waiting.append(std::move(done));
    state.asking = true;
    state.askedAt = m_clock.elapsed();
    const RegistryEntry* entry = RegistryTable::find(suffix);
    // The service's own question, not any client's: it waits in a queue of its own.
    const bool asked = entry
        && m_client.ask(RegistryClient::Protocol::Rdap, DomainName(QString(entry->canary)), QHostAddress(),
                        LookupPriority::Check,
                        [this, suffix](Answer answer, const QString& reason, const RegistrationDetails&) {
                            answered(suffix, answer, reason);
                        });
    if (!asked)
        answered(suffix, Answer::Unknown, QStringLiteral("kein RDAP-Server für .%1").arg(suffix));
}

QString RdapCanary::canaryOf(const QString& suffix)
{
    const RegistryEntry* entry = RegistryTable::find(suffix);
    return entry ? QString(entry->canary) : suffix;
}

void RdapCanary::fail(const QString& suffix)
{
    State& state = m_states[suffix];
    state.passed = false;
    state.answeredAt = m_clock.elapsed();
    state.failedWhileAsking = state.asking;
    state.failure = QStringLiteral("der Server antwortet 404 für seinen Prüfnamen %1").arg(canaryOf(suffix));
}

void RdapCanary::answered(const QString& suffix, Answer answer, const QString& reason)
{
    State& state = m_states[suffix];
    state.asking = false;
    if (!std::exchange(state.failedWhileAsking, false)) {
        state.passed = passes(answer);
        // A server that could not answer vouches for nothing; one that called the
        // canary free is wrong for a while.
        state.answeredAt = answer == Answer::Unknown ? -1 : m_clock.elapsed();
        if (state.passed)
            state.failure.clear();
        else if (answer == Answer::Unknown)
            state.failure = QStringLiteral("Prüfname %1 unbeantwortet (%2)").arg(canaryOf(suffix), reason);
        else
            state.failure = QStringLiteral("der Server hält den Prüfnamen %1 für frei").arg(canaryOf(suffix));
    }
    const bool passed = state.passed;
    // Taken out first: a caller told may ask again, and the table may grow.
    const QList<std::function<void(bool)>> waiting = std::exchange(state.waiting, {});
    for (const std::function<void(bool)>& done : waiting)
        done(passed);
}

bool RdapCanary::isRecent(qint64 at) const
{
    return at >= 0 && m_clock.elapsed() - at < m_vouchTime;
}
