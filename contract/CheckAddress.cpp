#include "contract/CheckAddress.h"
#include "contract/CheckRequest.h"
#include "contract/ResultPage.h"
#include "core/AddressRule.h"
#include "core/HostPort.h"

#include <QUrl>

namespace {

// What avelin-server prints, "http://HOST:PORT/cgi-bin/avelin/avelin.cgi?domain=", or a
// start of it, less the scheme and the path: these add nothing, and no other path could
// redirect the checks.
QString authorityIn(const QString& serverAddress)
{
    const QString scheme = QStringLiteral("http://");
    QString authority = serverAddress.startsWith(scheme, Qt::CaseInsensitive)
        ? serverAddress.sliced(scheme.size())
        : serverAddress;
    const QString checkPath = CheckRequest::path;
    for (const QString& end : {checkPath + u'?' + CheckRequest::queryKey + u'=', checkPath, QStringLiteral("/")}) {
        if (authority.endsWith(end)) {
            authority.chop(end.size());
            break;
        }
    }
    return authority;
}

} // namespace

Result<CheckAddress> CheckAddress::fromServerAddress(const QString& serverAddress,
                                                     std::optional<quint16> defaultPort)
{
    const QString authority = authorityIn(serverAddress);
    // Without defaultPort a bare host means the web's port 80, as it does for a browser.
    const AddressRule rule{AddressRule::Hosts::AnyHost, defaultPort.value_or(80)};
    std::optional<QUrl> url = rule.authority(authority);
    if (url && defaultPort && url->port() < 0 && authority == serverAddress)
        url->setPort(*defaultPort);
    if (!url)
        return Failure{QStringLiteral("Die Adresse des Prüfdienstes \u201E%1\u201C ist ungültig. %2 "
                                      "Davor darf http:// stehen.")
                           .arg(serverAddress, rule.explained())};
    // Normalised by QUrl: lower-case host, IPv6 in brackets, port only when given.
    return CheckAddress(url->authority(QUrl::FullyEncoded));
}

QString CheckAddress::baseAddress() const
{
    return QStringLiteral("http://") + m_serverAddress + CheckRequest::path + u'?'
        + CheckRequest::queryKey + u'=';
}

QString CheckAddress::forEntry(const QString& entry) const
{
    return baseAddress() + QString::fromLatin1(QUrl::toPercentEncoding(entry));
}

bool CheckAddress::mayFollow(const QUrl& asked, const QUrl& next)
{
    if (!HostPort::sameOrigin(asked, next))
        return false;
    // A server that takes paths in any case would answer the check there just as well.
    const QString path = next.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    const bool isCheck = path.compare(CheckRequest::path, Qt::CaseInsensitive) == 0;
    return !isCheck || next.query(QUrl::FullyEncoded) == asked.query(QUrl::FullyEncoded);
}

std::optional<Answer> CheckAddress::answerAt(const QUrl& address) const
{
    if (!HostPort::sameOrigin(address, QUrl(baseAddress())) || !address.userInfo().isEmpty() || address.hasQuery()
        || address.hasFragment())
        return std::nullopt;
    const QString path = address.path(QUrl::FullyEncoded);
    for (const ResultPage& page : resultPages) {
        if (path == QLatin1StringView(page.path()))
            return page.answer;
    }
    return std::nullopt;
}
