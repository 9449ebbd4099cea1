/*
 * Picks the registry by one setting: an empty registryFile gives the live one, otherwise the file
 * is loaded and a failure's reason is passed on unchanged.
 */
#include "service/registry/OpenRegistry.h"
#include "service/registry/LiveRegistry.h"
#include "service/registry/OfflineRegistry.h"

Result<std::unique_ptr<Registry>> openRegistry(const RegistryConfig& config)
{
    if (config.registryFile.isEmpty())
        return std::unique_ptr<Registry>(std::make_unique<LiveRegistry>(config));
    Result<std::unique_ptr<OfflineRegistry>> offline = OfflineRegistry::load(config.registryFile);
    if (!offline)
        return Failure{offline.reason()};
    return std::unique_ptr<Registry>(std::move(*offline));
}
