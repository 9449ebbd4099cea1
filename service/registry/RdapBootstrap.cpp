/*
 * Parses bootstrap JSON into a table from TLD to base URL and gives back either a filled object or
 * a Failure. The date and the outer structure are checked first, then each service's labels are
 * filed under the one URL httpsBase picks for them. The check for required TLDs comes last, over
 * the finished table.
 */
#include "service/registry/RdapBootstrap.h"
#include "net/SafeOrigin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Failure broken(const QString& why)
{
    return Failure{QStringLiteral("Das RDAP-Verzeichnis ist unbrauchbar: %1.").arg(why)};
}

// The first https URL among a service's (or http to this machine, as for a test), as
// a base that keeps its last path segment.
std::optional<QUrl> httpsBase(const QJsonArray& urls)
{
    for (const QJsonValue& value : urls) {
        QUrl url(value.toString(), QUrl::StrictMode);
        if (!SafeOrigin::isSafe(url) || url.hasQuery() || url.hasFragment())
            continue;
        // A path /v1 becomes /v1/ and an empty one becomes /, so a relative path resolved against
        // the base goes below v1 and does not replace it.
        if (!url.path().endsWith(u'/'))
            url.setPath(url.path() + u'/');
        return url;
    }
    return std::nullopt;
}

} // namespace

Result<RdapBootstrap> RdapBootstrap::read(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return broken(QStringLiteral("kein JSON-Objekt (%1)").arg(error.errorString()));
    const QJsonObject object = document.object();
    RdapBootstrap bootstrap;
    bootstrap.m_publication
        = QDateTime::fromString(object.value(QLatin1StringView("publication")).toString(), Qt::ISODate);
    if (!bootstrap.m_publication.isValid())
        return broken(QStringLiteral("ohne Veröffentlichungsdatum"));
    const QJsonValue services = object.value(QLatin1StringView("services"));
    if (!services.isArray())
        return broken(QStringLiteral("ohne Dienste"));
    for (const QJsonValue& service : services.toArray()) {
        const QJsonArray pair = service.toArray();
        // toArray() gives an empty array for any other kind of value, so such an entry fails the
        // size check and the whole document is refused.
        if (pair.size() < 2 || !pair.at(0).isArray() || !pair.at(1).isArray())
            return broken(QStringLiteral("ein Dienst ohne Endungen und Adressen"));
        const std::optional<QUrl> base = httpsBase(pair.at(1).toArray());
        for (const QJsonValue& label : pair.at(0).toArray()) {
            // Keys are lower case, so baseOf must be given lower case too.
            const QString tld = label.toString().toLower();
            if (tld.isEmpty() || tld.contains(u'.'))
                continue;
            // For a TLD listed in several services, the last usable base replaces the earlier
            // ones.
            if (base)
                bootstrap.m_bases.insert(tld, *base);
            else
                bootstrap.m_plainHttp.append(tld);
        }
    }
    // A com listed without a usable URL is missing from m_bases and fails here as well.
    for (const QLatin1StringView needed :
         {QLatin1StringView("com"), QLatin1StringView("net"), QLatin1StringView("org")}) {
        if (!bootstrap.m_bases.contains(needed))
            return broken(QStringLiteral("ohne .%1").arg(needed));
    }
    return bootstrap;
}

Result<RdapBootstrap> RdapBootstrap::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    return read(file.readAll());
}
