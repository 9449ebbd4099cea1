#include "service/registry/RegistryOptions.h"
#include "contract/Suffixes.h"
#include "service/registry/RegistryTable.h"

namespace {

// "SUFFIX=VALUE" for one of the supported suffixes.
std::optional<std::pair<QString, QString>> splitOverride(const QString& text)
{
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString suffix = text.first(equals).toLower();
    if (!RegistryTable::find(suffix))
        return std::nullopt;
    return std::pair{suffix, text.sliced(equals + 1)};
}

std::optional<QUrl> rdapBase(const QString& text)
{
    if (text.isEmpty())
        return QUrl();
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()
        || (url.scheme() != u"https" && url.scheme() != u"http"))
        return std::nullopt;
    // Lookups are resolved against the base, which only keeps its last path
    // segment when it ends in a slash.
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

std::optional<HostPort> whoisServer(const QString& text)
{
    if (text.isEmpty())
        return HostPort();
    return HostPort::parse(text, RegistryTable::whoisPort);
}

} // namespace

RegistryOptions::RegistryOptions()
    : m_registry(QStringLiteral("registry"),
                 QStringLiteral("Fragt keine Registrierungsstelle, sondern liest die vergebenen "
                                "Namen aus <datei> (einer je Zeile); jeder andere gültige Name "
                                "gilt als frei."),
                 QStringLiteral("datei")),
      m_rdap(QStringLiteral("rdap"),
             QStringLiteral("Fragt für <endung> den RDAP-Dienst unter <url>; ohne URL keinen. "
                            "Mehrfach angebbar."),
             QStringLiteral("endung=url")),
      m_whois(QStringLiteral("whois"),
              QStringLiteral("Fragt für <endung> den WHOIS-Dienst auf <host:port>; ohne Angabe "
                             "keinen. Mehrfach angebbar."),
              QStringLiteral("endung=host:port")),
      m_dns(QStringLiteral("dns"),
            QStringLiteral("Fragt den DNS-Server <ip[:port]> (IPv6 als [ip]:port), ob ein Name "
                           "delegiert ist, ehe eine Registrierungsstelle gefragt wird; „off“ fragt "
                           "kein DNS. Vorgabe: die DNS-Server des Systems."),
            QStringLiteral("ip[:port]|off"))
{
}

void RegistryOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_registry, m_rdap, m_whois, m_dns});
}

Result<RegistryConfig> RegistryOptions::read(const QCommandLineParser& parser) const
{
    RegistryConfig config;
    config.registryFile = parser.value(m_registry);
    for (const QString& value : parser.values(m_rdap)) {
        const auto pair = splitOverride(value);
        const auto url = pair ? rdapBase(pair->second) : std::nullopt;
        if (!url)
            return Failure{QStringLiteral("--rdap erwartet <endung>=<url> mit einer der Endungen %1 "
                                          "und einer http- oder https-Adresse, nicht „%2“.")
                               .arg(Suffixes::all().join(QStringLiteral(", ")), value)};
        config.rdapOverrides.insert(pair->first, *url);
    }
    for (const QString& value : parser.values(m_whois)) {
        const auto pair = splitOverride(value);
        // Only a server that speaks like the registry's own can be read.
        const bool hasWhois = pair && RegistryTable::find(pair->first)->whois;
        const auto server = hasWhois ? whoisServer(pair->second) : std::nullopt;
        if (!server)
            return Failure{QStringLiteral("--whois erwartet <endung>=<host:port> mit einer Endung, "
                                          "deren Registrierungsstelle WHOIS anbietet, nicht „%1“.")
                               .arg(value)};
        config.whoisOverrides.insert(pair->first, *server);
    }
    config.dns = DnsSetting();
    if (parser.isSet(m_dns)) {
        const Result<DnsSetting> dns = DnsSetting::parse(parser.value(m_dns));
        if (!dns)
            return Failure{dns.reason()};
        config.dns = *dns;
    }
    return config;
}
