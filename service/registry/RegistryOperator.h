#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QStringView>

#include <chrono>

// A registry back end with figures of its own: the hosts it answers on, and how much
// this service asks of them. An operator that counts its RDAP and WHOIS questions
// together, or those of all its TLDs, gets one budget for all its hosts.
struct RegistryOperator
{
    QLatin1StringView name;
    // Its RDAP and WHOIS hosts, without port.
    QList<QLatin1StringView> hosts;
    // One budget for all its hosts, and for the WHOIS servers of the TLDs whose RDAP it
    // answers; otherwise each host has its own, at these figures.
    bool together = false;
    int inFlight = 2;
    double startsPerSecond = 5;
    // Questions within any 24 hours; 0: no such cap.
    int dailyCap = 0;
    // How long it is left alone after a throttle that says for how long; zero: the
    // service's usual pause.
    std::chrono::minutes backOff{0};

    // The operator that answers on host (without port); null for one without figures.
    static const RegistryOperator* ofHost(QStringView host);
    static const QList<RegistryOperator>& all();
};
