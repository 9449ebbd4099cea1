/*
 * Declares the command-line options for the RDAP bootstrap and turns the parsed command line into
 * values or a failure text. addTo has to register the options before the parser processes its
 * arguments, and read comes after that. The source stays empty only for "off".
 */
#include "service/RegistryDataOptions.h"
#include "net/SafeOrigin.h"
#include "service/registry/BootstrapRefresh.h"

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
    // Compared exactly and before any URL is built, so "OFF" would be taken as an address.
    if (named == u"off") {
        if (values.updateNow)
            return Failure{QStringLiteral("--update-registry-data braucht eine Adresse, nicht --registry-data-url off.")};
        return values;
    }
    // An option left out and one given an empty value both select the default. StrictMode makes a
    // malformed address invalid where Qt would otherwise repair it, so the check below sees what
    // was typed.
    const QUrl source = named.isEmpty() ? BootstrapRefresh::ianaSource() : QUrl(named, QUrl::StrictMode);
    // Whoever could change the bootstrap on its way could send every name's question to
    // a server that calls it free.
    if (!SafeOrigin::isSafe(source))
        return Failure{QStringLiteral("Das RDAP-Verzeichnis kommt nur über https (oder http zu diesem Rechner), "
                                      "nicht von „%1“.")
                           .arg(named.isEmpty() ? source.toDisplayString() : named)};
    values.source = source;
    return values;
}
