#pragma once

#include "net/DnsCanary.h"
#include "net/DnsHealth.h"
#include "net/DnsResolver.h"
#include "service/registry/RegistryConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct RegistryRoute;

// What DNS shows about the names the registries are asked about: a delegation is
// evidence of registration, as long as the suffix's DNS canary passes. A resolver
// that does not answer in time, or a suffix whose canary fails, is not asked about
// new names for a while, and costs them nothing; the answers DNS alone gave under a
// suffix are dropped when its canary fails before it passes again. Counts the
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
    // Whether DNS is asked about a new name under the route's suffix: not while the
    // resolver rests, nor for a while after the suffix's canary failed.
    bool asks(const RegistryRoute& route) const;
    // Whether the resolver answers in time: a registry's answer waits for it only then.
    bool isAnswering() const { return m_health.isAnswering(); }
    // done(verdict) about the ACE name once DNS has told, always from the event loop,
    // never once this is gone. The question stands while the caller keeps what this
    // gives; without it, it is withdrawn: not asked if it still waits, and never told.
    // The route must outlive the question.
    [[nodiscard]] std::shared_ptr<QObject> ask(const QString& ace, const RegistryRoute& route,
                                               std::function<void(const Verdict&)> done);
    // done after the head start that DNS gets before a registry is asked anyway.
    void afterHeadStart(std::function<void()> done);
    std::chrono::milliseconds headStart() const { return m_headStart; }
    // done once a registry's answer has waited for DNS as long as it may: DNS's first
    // try, not all of c-ares' retries, which would make a dead resolver cost seconds.
    void afterPatience(std::function<void()> done);

    // The name was answered "registered" on DNS's word alone: no registry was asked, or
    // its answer was overruled. Should the suffix's canary fail before it passes again,
    // forget(ace) drops that answer.
    void answeredAlone(const QString& ace, const RegistryRoute& route);
    void whenDistrusted(std::function<void(const QString& ace)> forget) { m_forget = std::move(forget); }

    // A registry said the delegated name was not registered: counted, and told on
    // stderr once per name.
    void overrule(const QString& ace, const QString& registry);
    int overruled() const { return m_overruled; }

private:
    // Each canary verdict as it is worked out.
    void canaryTold(const QString& suffix, const DnsCanary::Verdict& verdict);

    QString m_server;
    std::shared_ptr<ServiceMetrics> m_metrics;
    std::unique_ptr<DnsResolver> m_resolver;
    std::unique_ptr<DnsCanary> m_canary;
    DnsHealth m_health;
    std::chrono::milliseconds m_headStart;
    std::chrono::milliseconds m_patience;
    qint64 m_distrustTime;
    QElapsedTimer m_clock;
    // By suffix: when its canary last failed, while that counts.
    QHash<QString, qint64> m_distrustedSince;
    // By suffix: the names DNS alone answered since its canary last passed.
    QHash<QString, QSet<QString>> m_alone;
    std::function<void(const QString&)> m_forget;
    int m_overruled = 0;
    QSet<QString> m_told;
    // Whoever the evidence's own waits are for: they go with it.
    QObject m_context;
};
