#include "service/registry/RdapCanary.h"
#include "service/registry/RegistryClient.h"
#include "service/registry/RegistryRoute.h"

namespace {

// No peer has this address.
const QHostAddress ownTurn(QHostAddress::AnyIPv4);

} // namespace

RdapCanary::RdapCanary(RegistryClient& client, std::chrono::milliseconds vouchTime)
    : m_client(client), m_vouchTime(vouchTime.count())
{
    m_clock.start();
}

void RdapCanary::trust(const RegistryRoute& route, std::function<void(bool)> done)
{
    State& state = m_states[route.suffix];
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
    // The service's own question, not any client's: it takes its turns at the host as
    // a client of its own, so that behind one client's long list (avelin-check, the
    // window's own service) it waits for one of his lookups, not for all of them.
    const bool asked
        = m_client.ask(RegistryClient::Protocol::Rdap, route, route.canary, ownTurn, LookupPriority::Check,
                       [this, &route](Answer answer, const QString& reason, const RegistrationDetails&) {
                           answered(route, answer, reason);
                       });
    if (!asked)
        answered(route, Answer::Unknown, QStringLiteral("kein RDAP-Server für .%1").arg(route.suffix));
}

void RdapCanary::fail(const RegistryRoute& route)
{
    State& state = m_states[route.suffix];
    state.passed = false;
    state.answeredAt = m_clock.elapsed();
    state.failedWhileAsking = state.asking;
    state.failure = QStringLiteral("der Server antwortet 404 für seinen Prüfnamen %1").arg(route.canary);
}

void RdapCanary::askAfresh()
{
    for (State& state : m_states) {
        state.answeredAt = -1;
        state.askedAt = -1;
        state.askedBeforeRefresh = state.asking;
    }
}

void RdapCanary::answered(const RegistryRoute& route, Answer answer, const QString& reason)
{
    State& state = m_states[route.suffix];
    state.asking = false;
    const bool keep = !std::exchange(state.askedBeforeRefresh, false);
    if (!std::exchange(state.failedWhileAsking, false)) {
        state.passed = passes(answer);
        // A server that could not answer vouches for nothing; one that called the
        // canary free is wrong for a while.
        state.answeredAt = answer == Answer::Unknown || !keep ? -1 : m_clock.elapsed();
        if (state.passed)
            state.failure.clear();
        else if (answer == Answer::Unknown)
            state.failure = QStringLiteral("Prüfname %1 unbeantwortet (%2)").arg(route.canary, reason);
        else
            state.failure = QStringLiteral("der Server hält den Prüfnamen %1 für frei").arg(route.canary);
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
