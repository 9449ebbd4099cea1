#pragma once

#include "service/registry/RegistryRoute.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

struct RegistryConfig;
class SuffixChoice;

// Every TLD's route, from the registry data and the --rdap and --whois options: a
// server named in an option replaces the registry's, and gets the service's own
// limits rather than the registry's figures.
class RegistryRoutes
{
public:
    explicit RegistryRoutes(const RegistryConfig& config);

    // The TLD's route; one without servers for a TLD that has none here, so that its
    // names are asked nowhere and end as "cannot tell".
    const RegistryRoute& of(const QString& suffix) const;
    // In the registry data's order.
    const QList<RegistryRoute>& all() const { return m_routes; }
    // Those of the TLDs that names under the chosen suffixes go to, each once: in the
    // choice's order, or the data's for all.
    QList<const RegistryRoute*> offered(const SuffixChoice& suffixes) const;
    // A short digest of the servers asked for every suffix: who asks other servers
    // (a test instance, other --rdap options) gets other answers, never to be shared.
    QByteArray fingerprint() const { return m_fingerprint; }
    // The TLDs whose servers are not those they had in before: moved, new or gone.
    QSet<QString> movedSince(const RegistryRoutes& before) const;

private:
    QList<RegistryRoute> m_routes;
    QHash<QString, qsizetype> m_bySuffix;
    RegistryRoute m_none;
    QByteArray m_fingerprint;
};
