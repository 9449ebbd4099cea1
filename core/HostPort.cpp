#include "core/HostPort.h"

#include <QUrl>

QString HostPort::text() const
{
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

std::optional<HostPort> HostPort::parse(QStringView text, std::optional<quint16> defaultPort)
{
    // QUrl already knows host names, IPv6 brackets and port ranges.
    const QUrl url(QStringLiteral("tcp://") + text.toString(), QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const int port = url.port(-1);
    if (port < 0 && !defaultPort)
        return std::nullopt;
    return HostPort{url.host(), port < 0 ? *defaultPort : quint16(port)};
}
