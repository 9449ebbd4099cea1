#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

// One resolver by its address: an IP literal, never a host name, which would need a
// resolver of its own to be found.
struct DnsServer
{
    static constexpr quint16 defaultPort = 53;

    QString address; // IPv4 or IPv6, without brackets
    quint16 port = defaultPort;

    // "IP:PORT", an IPv6 address in brackets.
    QString text() const;
};

// Which resolver DNS questions go to, as --dns gives it: "off", or "IP[:PORT]"
// (an IPv6 address with a port in brackets, "[::1]:5353"). Without the option,
// the system's resolvers from resolv.conf.
struct DnsSetting
{
    bool off = false;
    std::optional<DnsServer> server; // none: the system's

    // The option's value; the message says what it takes.
    static Result<DnsSetting> parse(QStringView text);
    // "aus", "System" or the server's "IP:PORT", for --probe and the log.
    QString text() const;
};
