#pragma once

#include "service/lookup/WhoisServer.h"

#include <QLatin1StringView>
#include <QList>
#include <QStringView>

#include <optional>

// A suffix the service checks, and the registry servers that answer for it.
struct RegistryEntry
{
    QLatin1StringView suffix;
    QLatin1StringView rdapBase;       // empty: the registry has no RDAP server
    // A name certainly registered (nic.<suffix>, or the registry's own): its RDAP
    // server must know it before its 404s count.
    QLatin1StringView canary;
    std::optional<WhoisServer> whois; // none: the registry has no WHOIS server
};

namespace RegistryTable {

inline constexpr quint16 whoisPort = 43;

// One row for each supported suffix (contract/Suffixes.h).
const QList<RegistryEntry>& entries();
const RegistryEntry* find(QStringView suffix);

} // namespace RegistryTable
