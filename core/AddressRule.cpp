#include "core/AddressRule.h"
#include "core/AsciiDigits.h"

#include <algorithm>

namespace {

// The host and the port as written, before QUrl makes "127.1" into 127.0.0.1.
struct Written
{
    QStringView host;
    bool bracketed = false;
    std::optional<QStringView> port;
};

std::optional<Written> writtenIn(QStringView text)
{
    Written written;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        written.host = text.sliced(1, close - 1);
        written.bracketed = true;
        const QStringView rest = text.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            written.port = rest.sliced(1);
        }
        return written;
    }
    // More than one colon: an IPv6 address without brackets, and so without a port.
    const qsizetype colons = text.count(u':');
    if (colons == 1) {
        const qsizetype colon = text.indexOf(u':');
        written.host = text.first(colon);
        written.port = text.sliced(colon + 1);
    } else {
        written.host = text;
    }
    return written;
}

// QUrl knows IPv6 addresses in brackets; "v1.…" would be a future kind of address.
bool isIpv6(QStringView host)
{
    if (!host.contains(u':') || host.startsWith(u'v', Qt::CaseInsensitive))
        return false;
    const QUrl url(QStringLiteral("tcp://[") + host.toString() + u']', QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

// A host whose last label is a number is meant as an IPv4 address (no top-level domain
// is all digits): it must be one as usually written, each part without leading zeros.
bool endsInNumber(QStringView host)
{
    if (host.endsWith(u'.'))
        host.chop(1);
    const QStringView last = host.sliced(host.lastIndexOf(u'.') + 1);
    return isAsciiDigits(last.toLatin1()) || last.startsWith(u"0x", Qt::CaseInsensitive);
}

bool isDottedIpv4(QStringView host)
{
    const QList<QStringView> parts = host.split(u'.');
    return parts.size() == 4 && std::all_of(parts.cbegin(), parts.cend(), [](QStringView part) {
        return isAsciiDigits(part.toLatin1()) && part.size() <= 3 && (part.size() == 1 || !part.startsWith(u'0'))
            && part.toInt() <= 255;
    });
}

bool isLocalhost(QStringView host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QUrl> AddressRule::authority(QStringView text) const
{
    const std::optional<Written> written = writtenIn(text);
    // No user, not even an empty one: QUrl would read "@07" as 0.0.0.7.
    if (!written || written->host.isEmpty() || written->host.contains(u'@'))
        return std::nullopt;
    if (written->port) {
        const QStringView port = *written->port;
        if (!isAsciiDigits(port.toLatin1()) || port.size() > 5 || port.toInt() > 65535
            || (port.toInt() == 0 && !freePort))
            return std::nullopt;
    }
    const QStringView host = written->host;
    const bool ipv6 = isIpv6(host);
    if (written->bracketed && !ipv6)
        return std::nullopt;
    const bool ip = ipv6 || isDottedIpv4(host);
    if (!ip && (endsInNumber(host) || host.contains(u':')))
        return std::nullopt;
    if (!ip && hosts != Hosts::AnyHost && !(hosts == Hosts::IpAddressOrLocalhost && isLocalhost(host)))
        return std::nullopt;
    QString shown = ipv6 ? u'[' + host.toString() + u']' : host.toString();
    if (written->port)
        shown += u':' + written->port->toString();
    // QUrl knows what a host name may hold, and the rest a URL may have besides.
    const QUrl url(QStringLiteral("tcp://") + shown, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // And as QUrl has read it: "a.%31" is "a.1".
    if (!ipv6 && endsInNumber(url.host()) && !isDottedIpv4(url.host()))
        return std::nullopt;
    return url;
}

std::optional<HostPort> AddressRule::read(QStringView text) const
{
    const std::optional<QUrl> url = authority(text);
    if (!url)
        return std::nullopt;
    const int port = url->port(-1);
    if (port < 0 && !defaultPort)
        return std::nullopt;
    // The loopback address by its reserved name (RFC 6761): resolved here, once, it means
    // what 127.0.0.1 means to whatever listens or connects.
    const QString host = url->host() == u"localhost" ? QStringLiteral("127.0.0.1") : url->host();
    return HostPort{host, port < 0 ? *defaultPort : quint16(port)};
}

QString AddressRule::explained() const
{
    const QString host = hosts == Hosts::IpAddress ? QStringLiteral("IP-Adresse")
        : hosts == Hosts::IpAddressOrLocalhost     ? QStringLiteral("IP-Adresse oder localhost")
                                                   : QStringLiteral("Hostname oder IP-Adresse");
    const QString form = hosts == Hosts::AnyHost ? QStringLiteral("HOST") : QStringLiteral("IP");
    const QString port = defaultPort || inUrl
        ? QStringLiteral("wahlweise mit Port (%1[:PORT], IPv6 als [IP]:PORT)").arg(form)
        : QStringLiteral("mit Port (%1:PORT, IPv6 als [IP]:PORT)").arg(form);
    const QString ports = freePort ? QStringLiteral("Port 0 (ein freier) bis 65535") : QStringLiteral("Port 1 bis 65535");
    const QString byDefault = inUrl   ? QStringLiteral(", ohne Angabe 80 für http und 443 für https")
        : defaultPort ? QStringLiteral(", ohne Angabe %1").arg(*defaultPort)
                      : QString();
    return QStringLiteral("Adresse: %1, %2, %3%4; IPv4 nur als vier Zahlen mit Punkten, etwa 127.0.0.1.")
        .arg(host, port, ports, byDefault);
}
