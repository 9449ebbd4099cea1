/*
 * Asks the canary once for each offered suffix, collects the verdicts in rows and prints them as
 * one table when the last has come. The constructor leaves resolver and canary null when DNS is
 * off or the resolver could not be created, and run then prints the rows without asking. m_open
 * counts the verdicts still due.
 */
#include "service/DnsProbe.h"

#include <QTextStream>

#include <algorithm>
#include <QTimer>

DnsProbe::DnsProbe(const RegistryConfig& config, QTextStream& out, QObject* parent)
    : QObject(parent), m_setting(config.dns), m_routes(config), m_suffixes(config.suffixes), m_out(out)
{
    if (m_setting.off)
        return;
    Result<std::unique_ptr<DnsResolver>> resolver = DnsResolver::create(m_setting.server, config.dnsLimits);
    if (!resolver) {
        m_failure = resolver.reason();
        return;
    }
    m_resolver = std::move(*resolver);
    // Declared after m_resolver, the canary is destroyed before the resolver it was given.
    m_canary = std::make_unique<DnsCanary>(*m_resolver, config.limits.canaryTime);
}

DnsProbe::~DnsProbe() = default;

void DnsProbe::run()
{
    for (const RegistryRoute* route : m_routes.offered(m_suffixes))
        m_rows.append({route->suffix, route->canary, {}});
    // Without a canary no verdict will come to bring m_open down, so the printing is queued here.
    // The rows keep their default verdicts.
    if (!m_canary) {
        QTimer::singleShot(0, this, [this] {
            print();
            emit finished();
        });
        return;
    }
    // Counted in full first: a verdict can come before trust returns.
    m_open = m_rows.size();
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        m_canary->trust(m_rows[row].suffix, m_rows[row].registryName, [this, row](const DnsCanary::Verdict& verdict) {
            m_rows[row].verdict = verdict;
            answered();
        });
    }
}

bool DnsProbe::countsForSomeSuffix() const
{
    return m_setting.off
        || std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.verdict.passed; });
}

void DnsProbe::answered()
{
    // With three rows the first two verdicts leave 2 and 1 and return; the third reaches 0 and
    // prints.
    if (--m_open > 0)
        return;
    print();
    // From the event loop: the resolver that told is not to go inside its own call.
    QTimer::singleShot(0, this, &DnsProbe::finished);
}

void DnsProbe::print()
{
    // These widths have to match those of the rows below. Padding never shortens, so a longer
    // value pushes the rest of its line to the right.
    m_out << '\n' << QStringLiteral("Endung").leftJustified(8) << QStringLiteral("Dienst").leftJustified(7)
          << QStringLiteral("DNS-Server").leftJustified(24) << QStringLiteral("Prüfname").leftJustified(16)
          << QStringLiteral("Prüfname-Antwort").leftJustified(20) << QStringLiteral("Zufallsname").leftJustified(20)
          << QStringLiteral("DNS gilt").leftJustified(10) << QStringLiteral("Befund") << '\n';
    for (const Row& row : m_rows) {
        const bool asked = m_canary != nullptr;
        // Off is tested first: it leaves m_canary null as well, but only a resolver that could not
        // be created fills m_failure.
        const QString finding = m_setting.off ? QStringLiteral("DNS aus (--dns off)")
                                : !asked      ? m_failure
                                              : row.verdict.finding();
        m_out << row.suffix.leftJustified(8) << QStringLiteral("DNS").leftJustified(7)
              << m_setting.text().leftJustified(24) << row.registryName.leftJustified(16)
              << (asked ? row.verdict.registry.shownDetail() : QStringLiteral("-")).leftJustified(20)
              << (asked ? row.verdict.random.shownDetail() : QStringLiteral("-")).leftJustified(20)
              << QString::fromLatin1(row.verdict.passed ? "ja" : "nein").leftJustified(10) << finding << '\n';
    }
    m_out.flush();
}
