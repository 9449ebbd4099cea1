#include "service/registry/RegistryClient.h"
#include "contract/AnswerReason.h"
#include "service/registry/DomainName.h"
#include "service/gate/HostGate.h"
#include "service/lookup/RdapLookup.h"
#include "service/lookup/RegistryTable.h"
#include "service/lookup/WhoisLookup.h"

#include <QCryptographicHash>

RegistryClient::RegistryClient(RegistryConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
}

RegistryClient::~RegistryClient()
{
    // Before m_network goes, which must outlive the lookups' transfers.
    qDeleteAll(findChildren<Lookup*>(Qt::FindDirectChildrenOnly));
}

Lookup* RegistryClient::ask(Protocol protocol, const DomainName& name, const QHostAddress& client,
                            LookupPriority priority, Done done)
{
    Lookup* lookup = nullptr;
    QString host;
    const std::chrono::milliseconds timeout = m_config.limits.lookupTimeout;
    if (protocol == Protocol::Rdap) {
        const QUrl base = rdapBase(name.suffix());
        if (base.isEmpty())
            return nullptr;
        lookup = new RdapLookup(m_network, base, name.ace(), m_deadlines, timeout, this);
        host = rdapHost(base);
    } else {
        const HostPort address = whoisAddress(name.suffix());
        if (address.isNull())
            return nullptr;
        lookup = new WhoisLookup(address, *RegistryTable::find(name.suffix())->whois, name.ace(),
                                 m_deadlines, timeout, this);
        host = address.text();
    }
    connect(lookup, &Lookup::finished, this, [this, lookup, host, done = std::move(done)](Answer answer) {
        lookup->deleteLater();
        const QString failure = lookup->failure();
        // One line, whatever a server put into the words it sent: the journal and
        // every client read it as one.
        const QString reason
            = failure.isEmpty() ? QString() : AnswerReasons::oneLine(host + QStringLiteral(": ") + failure);
        if (!reason.isEmpty())
            m_journal.record(host, reason);
        done(answer, reason, lookup->details());
    });
    m_config.metrics->watch(lookup, host, priority == LookupPriority::Check);
    gate(host, ceiling(protocol, name.suffix()))->submit(lookup, client, priority);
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

QString RegistryClient::host(Protocol protocol, const DomainName& name) const
{
    if (protocol == Protocol::Rdap) {
        const QUrl base = rdapBase(name.suffix());
        return base.isEmpty() ? QString() : rdapHost(base);
    }
    const HostPort address = whoisAddress(name.suffix());
    return address.isNull() ? QString() : address.text();
}

QString RegistryClient::serverName(Protocol protocol, const QString& suffix) const
{
    if (protocol == Protocol::Rdap)
        return rdapBase(suffix).toDisplayString();
    const HostPort address = whoisAddress(suffix);
    return address.isNull() ? QString() : address.text();
}

QByteArray RegistryClient::fingerprint() const
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        const QString suffix(entry.suffix);
        digest.addData(suffix.toUtf8() + ' ' + rdapBase(suffix).toEncoded() + ' ' + whoisAddress(suffix).text().toUtf8()
                       + '\n');
    }
    return digest.result().toHex().first(16);
}

QUrl RegistryClient::rdapBase(const QString& suffix) const
{
    const auto overridden = m_config.rdapOverrides.constFind(suffix);
    if (overridden != m_config.rdapOverrides.cend())
        return *overridden;
    const RegistryEntry* entry = RegistryTable::find(suffix);
    return entry && !entry->rdapBase.isEmpty() ? QUrl(QString(entry->rdapBase)) : QUrl();
}

HostPort RegistryClient::whoisAddress(const QString& suffix) const
{
    const RegistryEntry* entry = RegistryTable::find(suffix);
    if (!entry || !entry->whois)
        return {};
    const auto overridden = m_config.whoisOverrides.constFind(suffix);
    if (overridden != m_config.whoisOverrides.cend())
        return *overridden;
    return {QString(entry->whois->host), RegistryTable::whoisPort};
}

QString RegistryClient::rdapHost(const QUrl& base)
{
    return HostPort::ofUrl(base).text();
}

HostLimit RegistryClient::ceiling(Protocol protocol, const QString& suffix) const
{
    const ServiceLimits& limits = m_config.limits;
    const bool overridden = protocol == Protocol::Rdap ? m_config.rdapOverrides.contains(suffix)
                                                     : m_config.whoisOverrides.contains(suffix);
    // The table's figures are the registry's; a server named instead is not.
    if (overridden)
        return HostLimit::ceilingOf(limits);
    const RegistryCeiling row = RegistryTable::ceiling(suffix);
    return {std::min(limits.lookupsInFlightPerHost, row.inFlight),
            double(std::min(limits.startsPerWindow, row.startsPerSecond))};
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
