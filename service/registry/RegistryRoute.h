#pragma once

#include "core/HostPort.h"
#include "service/gate/HostLimit.h"

#include <QString>
#include <QUrl>

struct WhoisServer;

// Where the questions about one suffix's names go, and how politely: worked out
// once, from the registry table and the options, and carried by every question, so
// that nothing on the way looks the suffix up again.
struct RegistryRoute
{
    enum class Protocol { Rdap, Whois };

    // One protocol's server for the suffix.
    struct Server
    {
        // "HOST:PORT", the same for every suffix the host serves: the gate its lookups
        // wait at, and the host the journal, the metrics and the look-ahead name.
        // Empty: the suffix has no server for the protocol.
        QString host;
        // What a user would recognise: the RDAP base URL, the WHOIS server's host:port.
        QString name;
        // The most this service asks of the host.
        HostLimit ceiling;

        bool exists() const { return !host.isEmpty(); }
    };

    QString suffix;
    // A name certainly registered, in ACE form: the RDAP server must know it before
    // its 404s count, and DNS must show it delegated before its delegations count.
    QString canary;
    QUrl rdapBase; // ends in a slash
    HostPort whoisAddress;
    // How the WHOIS server is asked and its replies read; null without one.
    const WhoisServer* whoisReading = nullptr;
    Server rdap;
    Server whois;

    const Server& server(Protocol protocol) const { return protocol == Protocol::Rdap ? rdap : whois; }
};
