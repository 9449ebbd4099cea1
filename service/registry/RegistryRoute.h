#pragma once

#include "core/HostPort.h"
#include "service/gate/HostLimit.h"

#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <chrono>

struct WhoisServer;

// Where the questions about one TLD's names go, and how politely: worked out once,
// from the registry data and the options, and carried by every question, so that
// nothing on the way looks the TLD up again. Names under its second levels (co.uk)
// go where the TLD's go.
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
        // Whose budget its lookups take their turns in: the host's own, or its
        // operator's where the operator counts several hosts together.
        QString budget;
        // What the operator allows within any 24 hours; 0: no such cap.
        int dailyCap = 0;
        // How long the host is left alone after a throttle that says for how long;
        // zero: the service's usual pause.
        std::chrono::milliseconds backOff{0};

        bool exists() const { return !host.isEmpty(); }
    };

    // The TLD, in A-labels.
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
    // A TLD of the internet's own (arpa), under which nobody registers names.
    bool takesNames = true;
    // The registry data names an RDAP or WHOIS server for the TLD, whether or not an
    // option has switched it off.
    bool hasService = false;

    const Server& server(Protocol protocol) const { return protocol == Protocol::Rdap ? rdap : whois; }
    // How its names are asked: "rdap", "whois", "dns" for a delegation alone, "none".
    QLatin1StringView kind(bool dnsOn) const;
    // Why nobody but DNS can tell about its names, in German.
    QString noService() const;
};
