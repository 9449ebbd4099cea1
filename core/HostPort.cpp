#include "core/HostPort.h"

QString HostPort::text() const
{
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

std::optional<HostPort> HostPort::parse(QStringView text, std::optional<quint16> defaultPort)
{
    const std::optional<QUrl> url = authority(text);
    if (!url)
        return std::nullopt;
    const int port = url->port(-1);
    if (port < 0 && !defaultPort)
        return std::nullopt;
    // The loopback address by its reserved name (RFC 6761), without asking a resolver:
    // resolved here, once, it means what 127.0.0.1 means to whatever listens or connects.
    const QString host = url->host() == u"localhost" ? QStringLiteral("127.0.0.1") : url->host();
    return HostPort{host, port < 0 ? *defaultPort : quint16(port)};
}

std::optional<QUrl> HostPort::authority(QStringView text)
{
    const QUrl url(QStringLiteral("tcp://") + text.toString(), QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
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
