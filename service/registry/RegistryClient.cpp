#include "service/registry/RegistryClient.h"
#include "contract/AnswerReason.h"
#include "service/gate/HostGate.h"
#include "service/lookup/RdapLookup.h"
#include "service/lookup/WhoisLookup.h"

#include <QElapsedTimer>

#include <memory>

RegistryClient::RegistryClient(RegistryConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
}

RegistryClient::~RegistryClient()
{
    // Before m_network goes, which must outlive the lookups' transfers.
    qDeleteAll(findChildren<Lookup*>(Qt::FindDirectChildrenOnly));
}

Lookup* RegistryClient::ask(Protocol protocol, const RegistryRoute& route, const QString& ace,
                            const QHostAddress& client, LookupPriority priority, Done done)
{
    const RegistryRoute::Server& server = route.server(protocol);
    if (!server.exists())
        return nullptr;
    const std::chrono::milliseconds timeout = m_config.limits.lookupTimeout;
    Lookup* const lookup = protocol == Protocol::Rdap
        ? static_cast<Lookup*>(new RdapLookup(m_network, route.rdapBase, ace, m_deadlines, timeout, this))
        : new WhoisLookup(route.whoisAddress, *route.whoisReading, ace, m_deadlines, timeout, this);
    const QString host = server.host;
    // From the send, as the server sees it.
    auto sent = std::make_shared<QElapsedTimer>();
    connect(lookup, &Lookup::started, this, [sent] { sent->start(); });
    connect(lookup, &Lookup::finished, this, [this, lookup, host, ace, sent, done = std::move(done)](Answer answer) {
        lookup->deleteLater();
        const QString failure = lookup->failure();
        // One line, whatever a server put into the words it sent: the journal and
        // every client read it as one.
        const QString reason
            = failure.isEmpty() ? QString() : AnswerReasons::oneLine(host + QStringLiteral(": ") + failure);
        if (!reason.isEmpty())
            m_journal.record(host, reason);
        else if (answer != Answer::Unknown)
            m_journal.recordAnswer(host, ace, answer, std::chrono::milliseconds(sent->elapsed()));
        done(answer, reason, lookup->details());
    });
    m_config.metrics->watch(lookup, host, priority == LookupPriority::Check);
    gate(host, server.ceiling)->submit(lookup, client, priority);
    return lookup;
}

void RegistryClient::promote(Lookup* lookup, const QHostAddress& client)
{
    // A handful of hosts: asking each costs less than keeping where every lookup waits.
    // Done at the first that holds it: what the promotion sets off may add gates.
    for (HostGate* hostGate : std::as_const(m_gates)) {
        if (hostGate->promote(lookup, client))
            return;
    }
}

HostGate* RegistryClient::gate(const QString& host, const HostLimit& ceiling)
{
    HostGate*& hostGate = m_gates[host];
    if (!hostGate) {
        hostGate = new HostGate(m_config.limits, m_config.state->startBudget(host, m_config.limits, ceiling), this);
        connect(hostGate, &HostGate::backedOff, this, [this, host] {
            m_config.metrics->countBackOff(host);
            emit hostBackedOff(host);
        });
        connect(hostGate, &HostGate::slowed, this, [this, host](const HostLimit& limit, AdaptiveLimit::Outcome why) {
            emit hostSlowed(host, AdaptiveLimit::notice(host, limit, why, m_config.limits.startWindow),
                            why == AdaptiveLimit::Outcome::Throttled || why == AdaptiveLimit::Outcome::Refused);
        });
    }
    return hostGate;
}
