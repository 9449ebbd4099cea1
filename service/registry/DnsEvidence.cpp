#include "service/registry/DnsEvidence.h"
#include "core/ProgramNotice.h"
#include "service/registry/RegistryRoute.h"

#include <QTimer>

DnsEvidence::DnsEvidence(const RegistryConfig& config)
    : m_headStart(config.dnsHeadStart), m_patience(config.dnsLimits.timeout)
{
    if (config.dns.off)
        return;
    Result<std::unique_ptr<DnsResolver>> resolver = DnsResolver::create(config.dns.server, config.dnsLimits);
    if (!resolver) {
        // The registries answer as they did before DNS: slower, never wrongly.
        ProgramNotice::tell(resolver.reason() + QStringLiteral(" Die Registrierungsstellen werden ohne DNS gefragt."));
        return;
    }
    m_resolver = std::move(*resolver);
    m_canary = std::make_unique<DnsCanary>(*m_resolver, config.limits.canaryTime);
}

DnsEvidence::~DnsEvidence() = default;

void DnsEvidence::ask(const QString& ace, const RegistryRoute& route, std::function<void(const Verdict&)> done)
{
    m_resolver->askDelegation(ace, &m_context, [this, &route, done = std::move(done)](const DnsDelegation& delegation) {
        if (delegation.evidence != DnsDelegation::Evidence::Delegated || route.canary.isEmpty()) {
            done({});
            return;
        }
        m_canary->trust(route.suffix, route.canary, [ttl = delegation.ttl, done](const DnsCanary::Verdict& canary) {
            done({canary.passed, ttl});
        });
    });
}

void DnsEvidence::afterHeadStart(std::function<void()> done)
{
    QTimer::singleShot(m_headStart, &m_context, std::move(done));
}

void DnsEvidence::afterPatience(std::function<void()> done)
{
    QTimer::singleShot(m_patience, &m_context, std::move(done));
}

void DnsEvidence::overrule(const QString& ace, const QString& registry)
{
    ++m_overruled;
    if (m_told.contains(ace))
        return;
    m_told.insert(ace);
    ProgramNotice::tell(
        QStringLiteral("DNS zeigt %1 delegiert, %2 nennt den Namen frei: gilt als vergeben.").arg(ace, registry));
}
