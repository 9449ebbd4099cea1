#pragma once

#include "core/HostPort.h"
#include "core/Result.h"

#include <QString>

#include <optional>

// Which resolver DNS questions go to, as --dns gives it: "off", or "IP[:PORT]"
// (an IPv6 address with a port in brackets, "[::1]:5353"). Without the option,
// the system's resolvers from resolv.conf.
struct DnsSetting
{
    static constexpr quint16 defaultPort = 53;

    bool off = false;
    // An IP literal, never a host name, which would need a resolver of its own to be
    // found; none: the system's.
    std::optional<HostPort> server;

    // The option's value; the message says what it takes.
    static Result<DnsSetting> parse(QStringView text);
    // "aus", "System" or the server's "IP:PORT", for --probe and the log.
    QString text() const;
};
