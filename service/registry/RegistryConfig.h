#pragma once

#include "core/HostPort.h"
#include "service/state/LocalServiceState.h"
#include "service/gate/ServiceLimits.h"
#include "service/registry/ServiceMetrics.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

// Which registries are asked and how, for the check server as for avelin-check; the
// defaults ask the live registries.
struct RegistryConfig
{
    // A file of registered names, one a line, instead of the live registries.
    QString registryFile;
    // By suffix; an empty URL or host switches that service off for the suffix.
    QHash<QString, QUrl> rdapOverrides;
    QHash<QString, HostPort> whoisOverrides;
    ServiceLimits limits;
    // Where the answers and each registry host's budget are kept: in this process,
    // unless several instances of the service share them.
    std::shared_ptr<ServiceState> state = std::make_shared<LocalServiceState>();
    // What /metrics shows, counted by the layers that see it happen.
    std::shared_ptr<ServiceMetrics> metrics = std::make_shared<ServiceMetrics>();
};
