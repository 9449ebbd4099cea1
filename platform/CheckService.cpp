/*
 * Accepts a server address only if it parses as a bare host with an optional port, then builds
 * each check's address from it with the encoded entry at the end.
 */
#include "CheckService.h"

#include <QUrl>

std::optional<CheckService> CheckService::fromServerAddress(const QString& serverAddress)
{
    if (serverAddress.isEmpty())
        return std::nullopt;
    // With the slash appended, a plain host has exactly "/" as its path, while "host/x" yields
    // "/x/" and is refused below.
    const QUrl url(QStringLiteral("http://") + serverAddress + QLatin1Char('/'), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.path() != QLatin1String("/") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // Normalised by QUrl: lower-case host, IPv6 in brackets, port only when given.
    return CheckService(url.authority(QUrl::FullyEncoded));
}

QString CheckService::baseAddress() const
{
    return QStringLiteral("http://") + m_serverAddress
        + QStringLiteral("/cgi-bin/avelin/avelin.cgi?domain=");
}

QString CheckService::checkAddress(const QString& entry) const
{
    return baseAddress() + QString::fromLatin1(QUrl::toPercentEncoding(entry));
}
