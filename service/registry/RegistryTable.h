#pragma once

#include "service/lookup/WhoisServer.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

// A suffix the service checks, and the registry servers that answer for it.
struct RegistryEntry
{
    QLatin1StringView suffix;
    QLatin1StringView rdapBase;       // empty: the registry has no RDAP server
    // A name certainly registered (nic.<suffix>, or the registry's own): its RDAP
    // server must know it before its 404s count, and DNS must show it delegated
    // before delegations under the suffix count. Each is a name the registry runs
    // its own web site and mail under, so delegated in reality as well.
    QLatin1StringView canary;
    std::optional<WhoisServer> whois; // none: the registry has no WHOIS server
};

// The most this service asks of one registry's servers, RDAP and WHOIS alike: its
// lookups at once, and its starts a second. A host starts lower and works up to it.
struct RegistryCeiling
{
    int inFlight;
    int startsPerSecond;
};

namespace RegistryTable {

inline constexpr quint16 whoisPort = 43;

// One row for each supported suffix (contract/Suffixes.h).
const QList<RegistryEntry>& entries();
const RegistryEntry* find(QStringView suffix);
// For each supported suffix; suffixes served by one host have the same.
RegistryCeiling ceiling(QStringView suffix);

} // namespace RegistryTable
