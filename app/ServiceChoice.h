#pragma once

#include "core/Result.h"
#include "contract/CheckAddress.h"

#include <optional>

struct RegistryConfig;

// Which check service the window asks: the one the user named (--server, or else
// AVELIN_SERVER), or without one, the service built into the program.
struct ServiceChoice
{
    // None: start the built-in service on the configuration.
    std::optional<CheckAddress> named;

    // Fails, in German, for an address that is no host[:port], and for options of the
    // built-in service together with a named one: silently checking against another
    // service would give other answers than the options asked for.
    static Result<ServiceChoice> choose(const QString& serverOption, const QString& environment,
                                        const RegistryConfig& builtInConfig);
};
