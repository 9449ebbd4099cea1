#pragma once

#include "net/DnsCanary.h"
#include "net/DnsResolver.h"
#include "service/registry/RegistryConfig.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct RegistryRoute;

// What DNS shows about the names the registries are asked about: a delegation is
// evidence of registration, as long as the suffix's DNS canary passes. Counts the
// registry answers that a delegation overrules.
class DnsEvidence
{
public:
    struct Verdict
    {
        // Delegated, under a suffix whose delegations can be believed now.
        bool delegated = false;
        // How long the delegation holds: its record's TTL.
        std::chrono::seconds ttl{0};
    };

    explicit DnsEvidence(const RegistryConfig& config);
    ~DnsEvidence();

    // Without DNS, nothing is asked and ask must not be called.
    bool isOn() const { return m_resolver != nullptr; }
    // done(verdict) about the ACE name once DNS has told, always from the event loop,
    // never once this is gone. The route must outlive the question.
    void ask(const QString& ace, const RegistryRoute& route, std::function<void(const Verdict&)> done);
    // done after the head start that DNS gets before a registry is asked anyway.
    void afterHeadStart(std::function<void()> done);
    std::chrono::milliseconds headStart() const { return m_headStart; }
    // done once a registry's answer has waited for DNS as long as it may: DNS's first
    // try, not all of c-ares' retries, which would make a dead resolver cost seconds.
    void afterPatience(std::function<void()> done);

    // A registry said the delegated name was not registered: counted, and told on
    // stderr once per name.
    void overrule(const QString& ace, const QString& registry);
    int overruled() const { return m_overruled; }

private:
    std::unique_ptr<DnsResolver> m_resolver;
    std::unique_ptr<DnsCanary> m_canary;
    std::chrono::milliseconds m_headStart;
    std::chrono::milliseconds m_patience;
    int m_overruled = 0;
    QSet<QString> m_told;
    // Whoever the questions are asked for: their answers go with the evidence.
    QObject m_context;
};
