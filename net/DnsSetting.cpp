/*
 * Turns the option's text into a setting and a setting back into words for display. parse looks
 * for "off" first and hands everything else to serverAt, which splits off brackets and port and
 * lets c-ares judge the address that remains. Each refusal on the way is an empty optional, which
 * parse turns into its one failure message.
 */
#include "net/DnsSetting.h"
#include "core/AsciiDigits.h"

#include <ares.h>

namespace {

bool isIpv6(const QString& text)
{
    unsigned char address[16];
    return ares_inet_pton(AF_INET6, text.toLatin1().constData(), address) == 1;
}

// Only the usual dotted form: c-ares also reads "127.1", "10" and "1.2.3.4/8" as
// addresses, which a typing error should not become.
bool isIpv4(const QString& text)
{
    unsigned char address[4];
    char shown[16] = {};
    const QByteArray latin1 = text.toLatin1();
    return ares_inet_pton(AF_INET, latin1.constData(), address) == 1
        && ares_inet_ntop(AF_INET, address, shown, sizeof shown) && latin1 == shown;
}

std::optional<quint16> port(QStringView text)
{
    bool isNumber = false;
    const uint port = text.toUInt(&isNumber);
    // toUInt alone would also take "+53". The range is tested before the cast, which would turn
    // 65589 into 53.
    if (!isNumber || !isAsciiDigits(text.toLatin1()) || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<HostPort> serverAt(QStringView text)
{
    HostPort server{QString(), DnsSetting::defaultPort};
    QStringView address = text;
    if (text.startsWith(u'[')) {
        // Brackets only around IPv6, and only they allow a port after an IPv6 address.
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // In "[::1]:5353" close is 4: the address is the 3 characters from index 1, and rest is
        // ":5353".
        address = text.sliced(1, close - 1);
        const QStringView rest = text.sliced(close + 1);
        if (!rest.isEmpty()) {
            const std::optional<quint16> given = rest.startsWith(u':') ? port(rest.sliced(1)) : std::nullopt;
            if (!given)
                return std::nullopt;
            server.port = *given;
        }
        server.host = address.toString();
        return isIpv6(server.host) ? std::optional(server) : std::nullopt;
    }
    // Exactly one colon separates a port; two or more can only be a bare IPv6 address, which keeps
    // the default port.
    if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        const std::optional<quint16> given = port(text.sliced(colon + 1));
        if (!given)
            return std::nullopt;
        server.port = *given;
        address = text.first(colon);
    }
    server.host = address.toString();
    if (isIpv4(server.host) || (text.count(u':') > 1 && isIpv6(server.host)))
        return server;
    return std::nullopt;
}

} // namespace

Result<DnsSetting> DnsSetting::parse(QStringView text)
{
    DnsSetting setting;
    if (text == u"off") {
        setting.off = true;
        return setting;
    }
    // Empty text fails here too, so it does not select the system's resolvers.
    setting.server = serverAt(text);
    if (!setting.server)
        return Failure{QStringLiteral("--dns erwartet „off“ oder die IP-Adresse eines DNS-Servers, "
                                      "wahlweise mit Port (IP[:PORT], IPv6 als [IP]:PORT), nicht „%1“.")
                           .arg(text)};
    return setting;
}

QString DnsSetting::text() const
{
    if (off)
        return QStringLiteral("aus");
    return server ? server->text() : QStringLiteral("System");
}
