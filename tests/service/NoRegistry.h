#pragma once

#include "service/registry/RegistryConfig.h"

// Every TLD's servers switched off, as --rdap TLD= and --whois TLD= would: a test
// gives back only the fakes it asks, and nothing reaches a real registry.
inline void askNoRegistry(RegistryConfig& config)
{
    for (const TldRecord& tld : config.data->tlds()) {
        config.rdapOverrides.insert(tld.tld, QUrl());
        config.whoisOverrides.insert(tld.tld, HostPort());
    }
}
