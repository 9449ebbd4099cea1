#include "platform/CheckAddress.h"
#include "contract/CheckRequest.h"
#include "core/HostPort.h"

#include <QUrl>

Result<CheckAddress> CheckAddress::fromServerAddress(const QString& serverAddress)
{
    const std::optional<QUrl> url = HostPort::authority(serverAddress);
    if (!url)
        return Failure{QStringLiteral("Die Adresse des Prüfdienstes \u201E%1\u201C ist ungültig. "
                                      "Erwartet wird ein Host oder Host:Port.")
                           .arg(serverAddress)};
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
