#pragma once

#include <QString>

#include <optional>

// "HOST:PORT" as given on the command line; an IPv6 address goes in brackets.
struct HostPort
{
    QString host;
    quint16 port = 0;

    bool isNull() const { return host.isEmpty(); }
    QString text() const;

    // The port may be left out when there is a usual one for the purpose.
    static std::optional<HostPort> parse(QStringView text, std::optional<quint16> defaultPort);
};
