#pragma once

#include "core/Result.h"
#include "service/registry/Registry.h"
#include "service/registry/RegistryConfig.h"

#include <memory>

// The registry a configuration asks for: the live registries, or the offline one
// read from its file (a German reason when that file cannot be used).
Result<std::unique_ptr<Registry>> openRegistry(const RegistryConfig& config);
