#pragma once

#include "core/HostPort.h"
#include "net/DnsResolver.h"
#include "net/DnsSetting.h"
#include "service/state/LocalStateBackend.h"
#include "service/gate/ServicePolicy.h"
#include "service/monitoring/ServiceMetrics.h"
#include "service/registry/RegistryData.h"
#include "service/registry/SuffixChoice.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

// Which registries are asked and how, for the check server as for avelin-check; the
// defaults ask the live registries.
struct RegistryConfig
{
    // A file of registered names, one a line, instead of the live registries.
    QString registryFile;
    // By TLD; an empty URL or host switches that service off for the TLD.
    QHash<QString, QUrl> rdapOverrides;
    QHash<QString, HostPort> whoisOverrides;
    ServicePolicy limits;
    // Where the answers, each registry host's budget and an operator's day are kept:
    // in this process (the programs count the day in their state folder), unless
    // several instances of the service share them.
    std::shared_ptr<StateBackend> state = std::make_shared<LocalStateBackend>();
    // What /metrics shows, counted by the layers that see it happen.
    std::shared_ptr<ServiceMetrics> metrics = std::make_shared<ServiceMetrics>();
    // Whose delegations show names registered before a registry is asked. Off unless
    // set: the options ask the system's resolver without --dns, and nothing built in
    // code asks a resolver it was not given.
    DnsSetting dns{true, std::nullopt};
    DnsLimits dnsLimits{};
    // How long a registry question waits for DNS before it goes anyway: a slow
    // resolver must not hold up the names it cannot tell about.
    std::chrono::milliseconds dnsHeadStart{500};
    // Every TLD's registry servers, as shipped or refreshed.
    std::shared_ptr<const RegistryData> data = RegistryData::shipped();
    // Names under these suffixes are answered; the window's ten unless told otherwise.
    SuffixChoice suffixes = SuffixChoice::usual();
};
