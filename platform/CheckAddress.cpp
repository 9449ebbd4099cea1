#include "platform/CheckAddress.h"
#include "contract/CheckRequest.h"

#include <QUrl>

std::optional<CheckAddress> CheckAddress::fromServerAddress(const QString& serverAddress)
{
    if (serverAddress.isEmpty())
        return std::nullopt;
    const QUrl url(QStringLiteral("http://") + serverAddress + QLatin1Char('/'), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QLatin1String("/") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Normalised by QUrl: lower-case host, IPv6 in brackets, port only when given.
    return CheckAddress(url.authority(QUrl::FullyEncoded));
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
