#pragma once

#include "core/Result.h"
#include "contract/CheckAddress.h"

#include <memory>

class CheckRun;
class CheckServer;
class LookAheadFeed;
struct ServiceChoice;
struct RegistryConfig;

// The check service the window asks, as ServiceChoice chose it: one the user named,
// which gets nothing but the run's checks, or the one built into the program, started
// here on a free port of this machine only, which also looks ahead for the run.
class ChosenService
{
public:
    // Fails, in German, when the built-in service cannot start.
    static Result<ChosenService> start(const ServiceChoice& choice, const RegistryConfig& config);

    ChosenService(ChosenService&&) noexcept;
    ChosenService& operator=(ChosenService&&) noexcept;
    ~ChosenService();

    const CheckAddress& checkAddress() const { return m_checkAddress; }
    // From now on the built-in service follows the run; a named one is told nothing.
    void follow(const CheckRun& run);

private:
    ChosenService(CheckAddress checkAddress, std::unique_ptr<CheckServer> builtIn);

    CheckAddress m_checkAddress;
    std::unique_ptr<CheckServer> m_builtIn;
    std::unique_ptr<LookAheadFeed> m_feed;
};
