#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

// How one WHOIS server is asked and how its replies read. Registries change these
// texts now and then; this table is the one place to follow them.
struct WhoisServer
{
    enum class Reading { Free, Registered, Throttled, Unclear };

    QLatin1StringView host;
    QLatin1StringView query; // "%1" stands for the ACE name
    // The fields in which the registry names the domain a reply is about.
    QList<QLatin1StringView> nameFields;
    // Whole lines of the reply, read as WhoisReply reads them; "%1" stands for
    // the ACE name, and a text of several lines needs all of them.
    QList<QLatin1StringView> free;
    QList<QLatin1StringView> registered;
    // Anywhere in the reply.
    QList<QLatin1StringView> throttled;

    QByteArray queryFor(const QString& name) const;
    // Free only when a free text is there, and neither a registered one nor any
    // field of a registration record: a reply that says both, or neither, is no
    // evidence either way; nor is a reply whose name fields name another domain,
    // whatever else it says.
    Reading read(const QByteArray& reply, const QString& name) const;
};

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
