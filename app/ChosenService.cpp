/*
 * Turns a service choice into a usable address and owns what stands behind it. A named service
 * leaves m_builtIn null, so follow() then does nothing; otherwise start() launches a server on
 * loopback and follow() attaches the look-ahead feed to it.
 */
#include "app/ChosenService.h"

#include "app/LookAheadFeed.h"
#include "app/ServiceChoice.h"
#include "service/CheckServer.h"

Result<ChosenService> ChosenService::start(const ServiceChoice& choice, const RegistryConfig& config)
{
    if (choice.named)
        return ChosenService(*choice.named, nullptr);
    auto builtIn = std::make_unique<CheckServer>(config);
    if (const Result<void> listening = builtIn->listen(QHostAddress::LocalHost, 0); !listening)
        return Failure{QStringLiteral("Der eingebaute Prüfdienst lässt sich nicht starten: %1")
                           .arg(listening.reason())};
    // Port 0 let the system pick a free port, so the real number is known only after listen()
    // succeeded.
    Result<CheckAddress> address
        = CheckAddress::fromServerAddress(QStringLiteral("127.0.0.1:%1").arg(builtIn->serverPort()));
    if (!address)
        return Failure{address.reason()};
    return ChosenService(*address, std::move(builtIn));
}

ChosenService::ChosenService(CheckAddress checkAddress, std::unique_ptr<CheckServer> builtIn)
    : m_checkAddress(std::move(checkAddress)), m_builtIn(std::move(builtIn))
{
}

ChosenService::ChosenService(ChosenService&&) noexcept = default;
ChosenService& ChosenService::operator=(ChosenService&&) noexcept = default;
ChosenService::~ChosenService() = default;

void ChosenService::follow(const CheckRun& run)
{
    // The feed keeps references to the run and the server, so the run must outlive it.
    if (m_builtIn)
        m_feed = std::make_unique<LookAheadFeed>(run, *m_builtIn);
}
