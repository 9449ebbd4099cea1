/*
 * Formats a host with its port and derives both from a URL, the pair that origins are compared by.
 */
#include "core/HostPort.h"

QString HostPort::text() const
{
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

HostPort HostPort::ofUrl(const QUrl& url)
{
    return {url.host(), quint16(url.port(url.scheme() == u"http" ? 80 : 443))};
}

bool HostPort::sameOrigin(const QUrl& one, const QUrl& other)
{
    const auto isWeb = [](const QUrl& url) {
        return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http" || url.scheme() == u"https");
    };
    return isWeb(one) && isWeb(other) && one.scheme() == other.scheme() && ofUrl(one) == ofUrl(other);
}
