/*
 * Settles between a named service and the built-in one before anything is started, so
 * contradictory options fail early.
 */
#include "app/ServiceChoice.h"

#include "service/registry/RegistryConfig.h"

Result<ServiceChoice> ServiceChoice::choose(const QString& serverOption, const QString& environment,
                                            const RegistryConfig& builtInConfig)
{
    // The option wins: "a:1" with "b:2" in the environment gives "a:1", and an empty option falls
    // back to "b:2".
    const QString server = serverOption.isEmpty() ? environment : serverOption;
    if (server.isEmpty())
        return ServiceChoice{};
    // Comes before the address is parsed, so this conflict is reported first.
    if (!builtInConfig.registryFile.isEmpty() || !builtInConfig.rdapOverrides.isEmpty()
        || !builtInConfig.whoisOverrides.isEmpty())
        return Failure{QStringLiteral("--registry, --rdap und --whois gelten nur für den eingebauten "
                                      "Prüfdienst, nicht für den Prüfdienst \u201E%1\u201C.")
                           .arg(server)};
    Result<CheckAddress> address = CheckAddress::fromServerAddress(server);
    if (!address)
        return Failure{address.reason()};
    return ServiceChoice{*address};
}
