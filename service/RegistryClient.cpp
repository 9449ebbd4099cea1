/*
 * Finds the server behind a suffix, makes the matching lookup and hands it to the gate of the host
 * that will answer. ask and serverName resolve servers through the same rdapBase and whoisAddress,
 * so what a user is shown is what is asked. Lookups share one network manager and one deadline
 * queue, while gates are made on first use and kept per host and port.
 */
#include "service/RegistryClient.h"
#include "service/DomainName.h"
#include "service/HostGate.h"
#include "service/RdapLookup.h"
#include "service/RegistryTable.h"
#include "service/WhoisLookup.h"

RegistryClient::RegistryClient(ServiceConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
}

RegistryClient::~RegistryClient()
{
    // Before the network manager goes: a reply it ends on its way out must find
    // no lookup left to report to.
    qDeleteAll(findChildren<Lookup*>(Qt::FindDirectChildrenOnly));
}

bool RegistryClient::ask(Service service, const DomainName& name, const QHostAddress& client,
                         std::function<void(Answer)> done)
{
    Lookup* lookup = nullptr;
    HostGate* hostGate = nullptr;
    const std::chrono::milliseconds timeout = m_config.limits.lookupTimeout;
    if (service == Service::Rdap) {
        const QUrl base = rdapBase(name.suffix());
        if (base.isEmpty())
            return false;
        lookup = new RdapLookup(m_network, base, name.ace(), m_deadlines, timeout, this);
        // QUrl::port gives this default only when the URL names no port. com and net both resolve
        // to rdap.verisign.com on 443, so they wait at one gate.
        hostGate = gate(base.host(), quint16(base.port(base.scheme() == u"http" ? 80 : 443)));
    } else {
        const HostPort address = whoisAddress(name.suffix());
        if (address.isNull())
            return false;
        // An address that is not null means the table has a WHOIS entry, which makes find and
        // whois usable here. An overridden host still gets the table's query and patterns.
        lookup = new WhoisLookup(address, *RegistryTable::find(name.suffix())->whois, name.ace(),
                                 m_deadlines, timeout, this);
        hostGate = gate(address.host, address.port);
    }
    // Connected before submit, which may finish the lookup at once. deleteLater, because the
    // lookup is still emitting.
    connect(lookup, &Lookup::finished, this, [lookup, done = std::move(done)](Answer answer) {
        lookup->deleteLater();
        done(answer);
    });
    hostGate->submit(lookup, client);
    return true;
}

QString RegistryClient::serverName(Service service, const QString& suffix) const
{
    if (service == Service::Rdap)
        return rdapBase(suffix).toDisplayString();
    const HostPort address = whoisAddress(suffix);
    return address.isNull() ? QString() : address.text();
}

QUrl RegistryClient::rdapBase(const QString& suffix) const
{
    const auto overridden = m_config.rdapOverrides.constFind(suffix);
    // An override also serves a suffix the table lacks; whoisAddress, needing the table's
    // patterns, checks the entry first.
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

HostGate* RegistryClient::gate(const QString& host, quint16 port)
{
    const QString key = HostPort{host, port}.text();
    // A reference into the hash: a new key starts as null and is filled in place, so nothing may
    // insert into m_gates in between.
    HostGate*& hostGate = m_gates[key];
    if (!hostGate)
        hostGate = new HostGate(m_config.limits, m_config.state->startBudget(key, m_config.limits), this);
    return hostGate;
}
