#include "service/RegistryDataOptions.h"
#include "service/registry/BootstrapRefresh.h"

#include <QHostAddress>

namespace {

// Whoever could change the bootstrap on its way could send every name's question to a
// server that calls it free: only https, or plain http to this machine, as for a test.
bool isTrusted(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    const QHostAddress host(url.host());
    return url.scheme() == u"http" && (url.host() == u"localhost" || host.isLoopback());
}

} // namespace

RegistryDataOptions::RegistryDataOptions()
    : m_update(QStringLiteral("update-registry-data"),
               QStringLiteral("Holt IANAs aktuelles RDAP-Verzeichnis in den Zustandsordner, wenn es sich "
                              "geändert hat und lesbar ist, und endet; sonst bleibt das bisherige.")),
      m_source(QStringLiteral("registry-data-url"),
               QStringLiteral("Holt das RDAP-Verzeichnis von <url> (https, oder http zu diesem Rechner) statt "
                              "von IANA; sonst AVELIN_REGISTRY_DATA_URL. „off“: der laufende Dienst erneuert "
                              "es nicht täglich."),
               QStringLiteral("url"))
{
}

void RegistryDataOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({m_update, m_source});
}

Result<RegistryDataOptions::Values> RegistryDataOptions::read(const QCommandLineParser& parser) const
{
    Values values;
    values.updateNow = parser.isSet(m_update);
    const QString named = parser.value(m_source);
    if (named == u"off") {
        if (values.updateNow)
            return Failure{QStringLiteral("--update-registry-data braucht eine Adresse, nicht --registry-data-url off.")};
        return values;
    }
    const QUrl source = named.isEmpty() ? BootstrapRefresh::ianaSource() : QUrl(named, QUrl::StrictMode);
    if (!isTrusted(source))
        return Failure{QStringLiteral("Das RDAP-Verzeichnis kommt nur über https (oder http zu diesem Rechner), "
                                      "nicht von „%1“.")
                           .arg(named.isEmpty() ? source.toDisplayString() : named)};
    values.source = source;
    return values;
}
