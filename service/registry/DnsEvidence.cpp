#include "service/registry/DnsEvidence.h"
#include "core/ProgramNotice.h"
#include "service/registry/RegistryRoute.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace {

QString secondsText(qint64 milliseconds)
{
    return QLocale(QLocale::German).toString(double(milliseconds) / 1000, 'g', 3);
}

} // namespace

DnsEvidence::DnsEvidence(const RegistryConfig& config)
    : m_server(config.dns.text()),
      m_metrics(config.metrics),
      // Tried again as often as a canary is asked again.
      m_health(config.limits.canaryTime),
      m_headStart(config.dnsHeadStart),
      m_patience(config.dnsLimits.timeout),
      m_distrustTime(config.limits.canaryTime.count())
{
    m_clock.start();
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
    m_canary->tellVerdicts(
        [this](const QString& suffix, const DnsCanary::Verdict& verdict) { canaryTold(suffix, verdict); });
    m_metrics->setDnsAnswering(true);
    QObject::connect(m_resolver.get(), &DnsResolver::firstTryEnded, &m_health, &DnsHealth::ended);
    QObject::connect(&m_health, &DnsHealth::resting, &m_context, [this] {
        m_metrics->setDnsAnswering(false);
        ProgramNotice::tell(QStringLiteral("Der DNS-Server %1 antwortet nicht rechtzeitig (%2 Fragen in Folge ohne "
                                           "Antwort auf den ersten Versuch): die Registrierungsstellen werden ohne "
                                           "DNS gefragt, DNS wird alle %3 s mit einer Frage wieder versucht.")
                                .arg(m_server)
                                .arg(DnsHealth::missesForRest)
                                .arg(secondsText(m_distrustTime)));
    });
    QObject::connect(&m_health, &DnsHealth::answering, &m_context, [this] {
        m_metrics->setDnsAnswering(true);
        ProgramNotice::tell(QStringLiteral("Der DNS-Server %1 antwortet wieder.").arg(m_server));
    });
}

DnsEvidence::~DnsEvidence() = default;

bool DnsEvidence::asks(const RegistryRoute& route) const
{
    const auto failed = m_distrustedSince.constFind(route.suffix);
    return m_health.asks() && (failed == m_distrustedSince.cend() || m_clock.elapsed() - *failed >= m_distrustTime);
}

std::shared_ptr<QObject> DnsEvidence::ask(const QString& ace, const RegistryRoute& route,
                                          std::function<void(const Verdict&)> done)
{
    auto question = std::make_shared<QObject>();
    m_health.asking();
    m_resolver->askDelegation(ace, question.get(), [this, &route, asked = QPointer(question.get()),
                                                    done = std::move(done)](const DnsDelegation& delegation) {
        if (delegation.evidence != DnsDelegation::Evidence::Delegated || route.canary.isEmpty()) {
            done({});
            return;
        }
        m_canary->trust(route.suffix, route.canary, [ttl = delegation.ttl, asked, done](const DnsCanary::Verdict& canary) {
            if (asked)
                done({canary.passed, ttl});
        });
    });
    return question;
}

void DnsEvidence::afterHeadStart(std::function<void()> done)
{
    QTimer::singleShot(m_headStart, &m_context, std::move(done));
}

void DnsEvidence::afterPatience(std::function<void()> done)
{
    QTimer::singleShot(m_patience, &m_context, std::move(done));
}

void DnsEvidence::answeredAlone(const QString& ace, const RegistryRoute& route)
{
    m_alone[route.suffix].insert(ace);
}

void DnsEvidence::canaryTold(const QString& suffix, const DnsCanary::Verdict& verdict)
{
    if (verdict.passed) {
        // What DNS said before this pass stands; a failure from now on drops only
        // what comes after it.
        m_alone.remove(suffix);
        if (m_distrustedSince.remove(suffix) > 0)
            ProgramNotice::tell(QStringLiteral("DNS gilt wieder für .%1.").arg(suffix));
        return;
    }
    // A resolver that turned wildcard after the last pass made every name delegated
    // since: none of those answers can be believed.
    const QSet<QString> alone = m_alone.take(suffix);
    if (m_forget) {
        for (const QString& ace : alone)
            m_forget(ace);
    }
    m_metrics->countDnsCanaryFailure(suffix, int(alone.size()));
    const bool told = m_distrustedSince.contains(suffix);
    m_distrustedSince.insert(suffix, m_clock.elapsed());
    if (!told)
        ProgramNotice::tell(QStringLiteral("DNS gilt nicht für .%1 (%2): %3 Antwort(en) allein aus DNS verworfen; "
                                           "die Registrierungsstellen werden ohne DNS gefragt, DNS in %4 s wieder "
                                           "versucht.")
                                .arg(suffix, verdict.finding())
                                .arg(alone.size())
                                .arg(secondsText(m_distrustTime)));
}

void DnsEvidence::overrule(const QString& ace, const QString& registry)
{
    // Every call counts, but a name overruled three times is told once.
    ++m_overruled;
    if (m_told.contains(ace))
        return;
    m_told.insert(ace);
    ProgramNotice::tell(
        QStringLiteral("DNS zeigt %1 delegiert, %2 nennt den Namen frei: gilt als vergeben.").arg(ace, registry));
}
