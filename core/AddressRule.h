#pragma once

#include "core/HostPort.h"

#include <QString>
#include <QUrl>

#include <optional>

// What an option takes as an address, HOST[:PORT] with an IPv6 address in brackets, and
// the one German text that says so: every option that takes an address reads it by
// these rules. A port is digits, 1 to 65535. An IPv4 address is four numbers from 0 to
// 255 with dots between, as it is usually written: "127.1", "2130706433" and "010.0.0.1"
// (8.0.0.1, to a reader that takes a leading zero for octal) are typing errors more often
// than addresses, and readers do not agree on what they mean.
struct AddressRule
{
    enum class Hosts { IpAddress, IpAddressOrLocalhost, AnyHost };

    Hosts hosts = Hosts::AnyHost;
    // The port when none is given; none: a port must be given.
    std::optional<quint16> defaultPort;
    // Port 0 for whichever port is free: where the program itself listens.
    bool freePort = false;
    // The authority of an http or https URL, whose scheme gives the port when none is:
    // for authority() alone.
    bool inUrl = false;

    // "localhost" comes back as 127.0.0.1, without asking a name server.
    std::optional<HostPort> read(QStringView text) const;
    // The text as the authority of a URL, "HOST[:PORT]" with the port only when given,
    // when it keeps the rule: no user, path, query or fragment.
    std::optional<QUrl> authority(QStringView text) const;
    // For a message about a value that broke the rule: "Adresse: IP-Adresse, wahlweise
    // mit Port (…), Port 1 bis 65535, ohne Angabe 53; IPv4 …".
    QString explained() const;
};
