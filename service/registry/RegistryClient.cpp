#include "service/registry/RegistryClient.h"
#include "contract/AnswerReason.h"
#include "service/gate/DailyCapBudget.h"
#include "service/gate/HostGate.h"
#include "service/lookup/RdapLookup.h"
#include "service/lookup/WhoisLookup.h"

#include <QElapsedTimer>

#include <memory>

RegistryClient::RegistryClient(RegistryConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_addresses(addressPatience)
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
        m_unsubmitted.remove(lookup);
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
    submit(lookup, server, client, priority);
    return lookup;
}

void RegistryClient::submit(Lookup* lookup, const RegistryRoute::Server& server, const QHostAddress& client,
                            LookupPriority priority)
{
    // An operator that counts its hosts together is one budget, whatever they resolve to.
    if (server.budget != server.host) {
        gate(server.budget, server)->submit(lookup, client, priority);
        return;
    }
    m_unsubmitted.insert(lookup, {client, priority});
    const QPointer<Lookup> waiting(lookup);
    m_addresses.keyOf(server.host, [this, waiting, server](const QString& key) {
        // Ended meanwhile, or withdrawn: nothing to submit.
        const auto unsubmitted = waiting ? m_unsubmitted.constFind(waiting.data()) : m_unsubmitted.cend();
        if (unsubmitted == m_unsubmitted.cend())
            return;
        const Unsubmitted how = *unsubmitted;
        m_unsubmitted.erase(unsubmitted);
        gate(key, server)->submit(waiting.data(), how.client, how.priority);
    });
}

void RegistryClient::promote(Lookup* lookup, const QHostAddress& client)
{
    // Still waiting for its host's addresses: it goes to the gate as the check's.
    if (const auto unsubmitted = m_unsubmitted.find(lookup); unsubmitted != m_unsubmitted.end()) {
        *unsubmitted = {client, LookupPriority::Check};
        return;
    }
    // A handful of hosts: asking each costs less than keeping where every lookup waits.
    // Done at the first that holds it: what the promotion sets off may add gates.
    for (HostGate* hostGate : std::as_const(m_gates)) {
        if (hostGate->promote(lookup, client))
            return;
    }
}

HostGate* RegistryClient::gate(const QString& key, const RegistryRoute::Server& server)
{
    m_budgetsAt[key].insert(server.budget);
    HostGate*& hostGate = m_gates[key];
    if (hostGate)
        return hostGate;
    ServicePolicy limits = m_config.limits;
    if (server.backOff > std::chrono::milliseconds(0))
        limits.defaultBackOff = server.backOff;
    std::unique_ptr<StartBudget> budget = m_config.state->startBudget(key, limits, server.ceiling);
    if (server.dailyCap > 0)
        budget = std::make_unique<DailyCapBudget>(std::move(budget),
                                                  m_config.state->dayCount(server.budget, server.dailyCap),
                                                  server.dailyCap, server.budget);
    hostGate = new HostGate(limits, std::move(budget), this);
    // Each budget whose questions wait here is told, as the look-ahead knows them.
    connect(hostGate, &HostGate::backedOff, this, [this, key] {
        for (const QString& budgetName : m_budgetsAt.value(key)) {
            m_config.metrics->countBackOff(budgetName);
            emit hostBackedOff(budgetName);
        }
    });
    connect(hostGate, &HostGate::slowed, this, [this, key](const HostLimit& limit, AdaptiveLimit::Outcome why) {
        const bool byHost = why == AdaptiveLimit::Outcome::Throttled || why == AdaptiveLimit::Outcome::Refused;
        for (const QString& budgetName : m_budgetsAt.value(key))
            emit hostSlowed(budgetName, AdaptiveLimit::notice(budgetName, limit, why, m_config.limits.startWindow),
                            byHost);
    });
    return hostGate;
}
