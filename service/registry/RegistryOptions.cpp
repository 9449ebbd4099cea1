/*
 * Declares the five command-line options that choose which registries are asked, and turns what
 * was given into a RegistryConfig. The constructor words the options, addTo hands them to the
 * parser, and read takes their values back once the command line is parsed. read starts from the
 * config's defaults, whose registry data also decides which TLDs an override may name. It stops at
 * the first value it cannot use and returns a message for the user instead of a config.
 */
#include "service/registry/RegistryOptions.h"
#include "contract/Suffixes.h"
#include "core/AddressRule.h"
#include "service/registry/RegistryDataFiles.h"
#include "service/registry/WhoisTable.h"

namespace {

// "TLD=VALUE" for a TLD of the registry data.
std::optional<std::pair<const TldRecord*, QString>> splitOverride(const QString& text, const RegistryData& data)
{
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    // Brings the TLD to the form the data is looked up by: lower case, no leading dot, and ACE for
    // one typed in Unicode. ".DE" finds the same record as "de".
    QString tld = text.first(equals).toLower();
    if (tld.startsWith(u'.'))
        tld.remove(0, 1);
    const TldRecord* record = data.find(QString::fromLatin1(QUrl::toAce(tld)));
    if (!record || record->takesNoNames())
        return std::nullopt;
    // The record stays the registry data's, so the pair is good only as long as that data lives.
    return std::pair{record, text.sliced(equals + 1)};
}

const AddressRule whoisRule{AddressRule::Hosts::AnyHost, WhoisTable::whoisPort};
const AddressRule rdapRule{AddressRule::Hosts::AnyHost, std::nullopt, false, true};

// The host and port as written in a URL that QUrl has found valid, before it reads
// "127.1" as 127.0.0.1; without a user, which is no part of the address.
QStringView authorityIn(QStringView url)
{
    // Relies on a "://" in the text, which rdapBase makes sure of by checking scheme and host
    // first. The result is a view into the caller's text, not a copy.
    QStringView authority = url.sliced(url.indexOf(u"://") + 3);
    const auto end = std::find_if(authority.begin(), authority.end(),
                                  [](QChar c) { return c == u'/' || c == u'?' || c == u'#'; });
    authority.truncate(end - authority.begin());
    return authority.sliced(authority.lastIndexOf(u'@') + 1);
}

// Two kinds of nothing: an empty QUrl switches RDAP off for the TLD, while nullopt means the text
// was refused.
std::optional<QUrl> rdapBase(const QString& text)
{
    if (text.isEmpty())
        return QUrl();
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()
        || (url.scheme() != u"https" && url.scheme() != u"http") || !rdapRule.authority(authorityIn(text)))
        return std::nullopt;
    // Lookups are resolved against the base, which only keeps its last path
    // segment when it ends in a slash.
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

// As with rdapBase, an empty HostPort switches the service off and nullopt refuses the text.
std::optional<HostPort> whoisServer(const QString& text)
{
    if (text.isEmpty())
        return HostPort();
    return whoisRule.read(text);
}

} // namespace

// The default named in the help for the suffixes depends on offered, and read acts on the same
// value: whoever changes one has to change the other.
RegistryOptions::RegistryOptions(Offered offered)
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
            QStringLiteral("ip[:port]|off")),
      m_suffixes(QStringLiteral("suffixes"),
                 QStringLiteral("Beantwortet Namen unter allen Endungen, für die es eine Auskunftsstelle "
                                "kennt („all“), oder unter den genannten, durch Kommas getrennt (etwa "
                                "de,eu,co.uk). Vorgabe: %1.")
                     .arg(offered == Offered::All ? QStringLiteral("all")
                                                  : Suffixes::all().join(QStringLiteral(","))),
                 QStringLiteral("all|endungen")),
      m_offered(offered)
{
}

// Has to run before the command line is parsed, since the parser knows only the options it was
// given by then.
void RegistryOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_registry, m_rdap, m_whois, m_dns, m_suffixes});
}

Result<RegistryConfig> RegistryOptions::read(const QCommandLineParser& parser) const
{
    RegistryConfig config;
    // Empty when the option was not given, which leaves the live registries in use.
    config.registryFile = parser.value(m_registry);
    // An operator's day outlives the program, and every program counts in it.
    config.state = std::make_shared<LocalStateBackend>(RegistryDataFiles::stateFolder());
    // Without --suffixes, a program that offers all gets the choice "all", and any other keeps the
    // config's usual suffixes.
    if (parser.isSet(m_suffixes) || m_offered == Offered::All) {
        const Result<SuffixChoice> suffixes
            = SuffixChoice::parse(parser.isSet(m_suffixes) ? parser.value(m_suffixes) : QStringLiteral("all"),
                                  config.data);
        if (!suffixes)
            return Failure{suffixes.reason()};
        config.suffixes = *suffixes;
    }
    for (const QString& value : parser.values(m_rdap)) {
        const auto pair = splitOverride(value, *config.data);
        // An unknown TLD and an unusable URL both end as nullopt here, so one message covers the
        // two.
        const auto url = pair ? rdapBase(pair->second) : std::nullopt;
        if (!url)
            return Failure{QStringLiteral("--rdap erwartet <endung>=<url> mit einer Endung, unter der Namen "
                                          "vergeben werden (etwa de), und einer http- oder https-URL, "
                                          "nicht „%1“. %2")
                               .arg(value, rdapRule.explained())};
        config.rdapOverrides.insert(pair->first->tld, *url);
    }
    for (const QString& value : parser.values(m_whois)) {
        const auto pair = splitOverride(value, *config.data);
        // Only a server that speaks like the registry's own can be read: one whose
        // replies were recorded, or a TLD's WHOIS server that IANA names. Switching off
        // one that the registry does not have is taken, as --rdap takes it.
        const bool hasWhois = pair
            && (pair->second.isEmpty() || WhoisTable::find(pair->first->tld) || !pair->first->whoisHost.isEmpty());
        const auto server = hasWhois ? whoisServer(pair->second) : std::nullopt;
        if (!server)
            return Failure{QStringLiteral("--whois erwartet <endung>=<adresse> mit einer Endung, "
                                          "deren Registrierungsstelle WHOIS anbietet, nicht „%1“. %2")
                               .arg(value, whoisRule.explained())};
        // Stored under the record's own spelling of the TLD, not the one typed, so that "DE" and
        // ".de" are one entry.
        config.whoisOverrides.insert(pair->first->tld, *server);
    }
    // Replaces the config's own default, which has DNS off: without --dns the programs use a
    // default DnsSetting.
    config.dns = DnsSetting();
    if (parser.isSet(m_dns)) {
        const Result<DnsSetting> dns = DnsSetting::parse(parser.value(m_dns));
        if (!dns)
            return Failure{dns.reason()};
        config.dns = *dns;
    }
    return config;
}
