#include "service/registry/RegistryRoutes.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryData.h"
#include "service/registry/RegistryOperator.h"
#include "service/registry/SuffixChoice.h"
#include "service/registry/WhoisTable.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// The operator's figures where it has any, the service's own limits elsewhere; a
// server named in an option is the operator's of nobody.
RegistryRoute::Server serverAt(const HostPort& address, QString name, const RegistryOperator* op,
                               const ServicePolicy& limits)
{
    RegistryRoute::Server server{address.text(), std::move(name), HostLimit::ceilingOf(limits), address.text()};
    if (!op)
        return server;
    server.ceiling = {std::min(limits.lookupsInFlightPerHost, op->inFlight),
                      std::min(double(limits.startsPerWindow), op->startsPerSecond)};
    if (op->together)
        server.budget = QString(op->name);
    server.dailyCap = op->dailyCap;
    server.backOff = op->backOff;
    return server;
}

RegistryRoute routeOf(const TldRecord& tld, const RegistryConfig& config)
{
    RegistryRoute route;
    route.suffix = tld.tld;
    route.canary = tld.canary;
    route.takesNames = !tld.takesNoNames();
    if (!route.takesNames)
        return route;

    const auto rdapOverride = config.rdapOverrides.constFind(route.suffix);
    const bool rdapOverridden = rdapOverride != config.rdapOverrides.cend();
    route.rdapBase = rdapOverridden ? *rdapOverride : tld.rdapBase;
    const RegistryOperator* rdapOperator = nullptr;
    if (!route.rdapBase.isEmpty()) {
        const HostPort address = HostPort::ofUrl(route.rdapBase);
        rdapOperator = rdapOverridden ? nullptr : RegistryOperator::ofHost(address.host);
        route.rdap = serverAt(address, route.rdapBase.toDisplayString(), rdapOperator, config.limits);
    }

    // A recorded server is read as recorded; any other only for a TLD without RDAP,
    // where it is all there is besides DNS, or when an option names it.
    const WhoisServer* recorded = WhoisTable::find(route.suffix);
    route.hasService = !tld.rdapBase.isEmpty() || recorded || !tld.whoisHost.isEmpty();
    const auto whoisOverride = config.whoisOverrides.constFind(route.suffix);
    const bool whoisOverridden = whoisOverride != config.whoisOverrides.cend();
    // Only a server that speaks like the registry's own can be read: none where the
    // registry has none.
    if (whoisOverridden && (recorded || !tld.whoisHost.isEmpty()))
        route.whoisAddress = *whoisOverride;
    else if (recorded)
        route.whoisAddress = {QString(recorded->host), WhoisTable::whoisPort};
    else if (route.rdapBase.isEmpty() && !tld.whoisHost.isEmpty())
        route.whoisAddress = {tld.whoisHost, WhoisTable::whoisPort};
    if (route.whoisAddress.isNull())
        return route;
    route.whoisReading = recorded ? recorded : &WhoisServer::unrecordedReading();
    // The WHOIS of a TLD whose RDAP an operator answers counts with it where the
    // operator counts them together.
    const RegistryOperator* whoisOperator = whoisOverridden ? nullptr
        : rdapOperator && rdapOperator->together               ? rdapOperator
                                                               : RegistryOperator::ofHost(route.whoisAddress.host);
    route.whois = serverAt(route.whoisAddress, route.whoisAddress.text(), whoisOperator, config.limits);
    return route;
}

} // namespace

RegistryRoutes::RegistryRoutes(const RegistryConfig& config)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    m_routes.reserve(config.data->tlds().size());
    for (const TldRecord& tld : config.data->tlds()) {
        const RegistryRoute& route = m_routes.emplaceBack(routeOf(tld, config));
        m_bySuffix.insert(route.suffix, m_routes.size() - 1);
        digest.addData(route.suffix.toUtf8() + ' ' + route.rdapBase.toEncoded() + ' '
                       + route.whoisAddress.text().toUtf8() + '\n');
    }
    m_fingerprint = digest.result().toHex().first(16);
}

const RegistryRoute& RegistryRoutes::of(const QString& suffix) const
{
    const auto index = m_bySuffix.constFind(suffix);
    return index == m_bySuffix.cend() ? m_none : m_routes[*index];
}

QSet<QString> RegistryRoutes::movedSince(const RegistryRoutes& before) const
{
    QSet<QString> moved;
    for (const RegistryRoute& route : m_routes) {
        const RegistryRoute& was = before.of(route.suffix);
        if (was.suffix != route.suffix || was.rdapBase != route.rdapBase || was.whoisAddress != route.whoisAddress)
            moved.insert(route.suffix);
    }
    for (const RegistryRoute& was : before.m_routes) {
        if (!m_bySuffix.contains(was.suffix))
            moved.insert(was.suffix);
    }
    return moved;
}

QList<const RegistryRoute*> RegistryRoutes::offered(const SuffixChoice& suffixes) const
{
    QList<const RegistryRoute*> routes;
    if (suffixes.isAll()) {
        for (const RegistryRoute& route : m_routes) {
            if (route.takesNames)
                routes.append(&route);
        }
        return routes;
    }
    for (const QString& suffix : suffixes.listed()) {
        const RegistryRoute* route = &of(suffix.section(u'.', -1));
        if (!routes.contains(route))
            routes.append(route);
    }
    return routes;
}
