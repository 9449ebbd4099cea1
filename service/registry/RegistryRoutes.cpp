#include "service/registry/RegistryRoutes.h"
#include "service/registry/RegistryConfig.h"
#include "service/registry/RegistryTable.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// The table's figures are the registry's; a server named instead is not.
HostLimit ceilingOf(const QString& suffix, bool overridden, const ServiceLimits& limits)
{
    if (overridden)
        return HostLimit::ceilingOf(limits);
    const RegistryCeiling row = RegistryTable::ceiling(suffix);
    return {std::min(limits.lookupsInFlightPerHost, row.inFlight),
            double(std::min(limits.startsPerWindow, row.startsPerSecond))};
}

RegistryRoute routeOf(const RegistryEntry& entry, const RegistryConfig& config)
{
    RegistryRoute route;
    route.suffix = QString(entry.suffix);
    route.canary = QString(entry.canary);

    const auto rdapOverride = config.rdapOverrides.constFind(route.suffix);
    const bool rdapOverridden = rdapOverride != config.rdapOverrides.cend();
    route.rdapBase = rdapOverridden ? *rdapOverride : QUrl(QString(entry.rdapBase));
    if (!route.rdapBase.isEmpty())
        route.rdap = {HostPort::ofUrl(route.rdapBase).text(), route.rdapBase.toDisplayString(),
                      ceilingOf(route.suffix, rdapOverridden, config.limits)};

    // Only a server that speaks like the registry's own can be read: none where the
    // registry has none.
    if (!entry.whois)
        return route;
    const auto whoisOverride = config.whoisOverrides.constFind(route.suffix);
    const bool whoisOverridden = whoisOverride != config.whoisOverrides.cend();
    route.whoisAddress
        = whoisOverridden ? *whoisOverride : HostPort{QString(entry.whois->host), RegistryTable::whoisPort};
    if (!route.whoisAddress.isNull()) {
        route.whoisReading = &*entry.whois;
        route.whois = {route.whoisAddress.text(), route.whoisAddress.text(),
                       ceilingOf(route.suffix, whoisOverridden, config.limits)};
    }
    return route;
}

} // namespace

RegistryRoutes::RegistryRoutes(const RegistryConfig& config)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const RegistryEntry& entry : RegistryTable::entries()) {
        const RegistryRoute& route = m_routes.emplaceBack(routeOf(entry, config));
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
